#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

#include "platform/Threads.h"

namespace pelmora::threads {

bool StartDetached(std::function<void()> body, std::string& error) {
  try {
    if (InjectedFault(testing::Point::kThreadStart, error)) return false;
    std::thread(std::move(body)).detach();
    return true;
  } catch (const std::system_error& e) {
    // NOLINTNEXTLINE(concurrency-mt-unsafe): the system error numbers have fixed texts
    error = std::strerror(e.code().value());
  } catch (const std::bad_alloc&) {
    error = OutOfMemoryText();
  }
  return false;
}

std::string OutOfMemoryText() {
  return std::strerror(ENOMEM);
}

std::string NoMoreThreadsText() {
  return std::strerror(EAGAIN);
}

}  // namespace pelmora::threads
