#include <sched.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

#include "platform/Threads.h"
#include "platform/posix/ErrorText_posix.h"

namespace pelmora::threads {

bool StartDetached(std::function<void()> body, std::string& error) {
  try {
    // The injected fault is asked first, so a simulated failure starts no thread and leaves body
    // unmoved.
    if (InjectedFault(testing::Point::kThreadStart, error)) return false;
    std::thread(std::move(body)).detach();
    return true;
  } catch (const std::system_error& e) {
    error = posix::ErrorText(e.code().value());
  } catch (const std::bad_alloc&) {
    error = OutOfMemoryText();
  }
  return false;
}

int UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
  return static_cast<int>(std::thread::hardware_concurrency());
}

std::string OutOfMemoryText() {
  return posix::ErrorText(ENOMEM);
}

std::string NoMoreThreadsText() {
  return posix::ErrorText(EAGAIN);
}

}  // namespace pelmora::threads
