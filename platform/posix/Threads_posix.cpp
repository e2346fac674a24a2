#include <cstring>
#include <system_error>
#include <thread>

#include "platform/Threads.h"

namespace pelmora::threads {

bool StartDetached(std::function<void()> body, std::string& error) {
  try {
    std::thread(std::move(body)).detach();
    return true;
  } catch (const std::system_error& e) {
    // NOLINTNEXTLINE(concurrency-mt-unsafe): the system error numbers have fixed texts
    error = std::strerror(e.code().value());
    return false;
  }
}

}  // namespace pelmora::threads
