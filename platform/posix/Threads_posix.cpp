/*
 * Starts threads that nobody joins, and turns a failed start into false plus the system's text for
 * its error code.
 */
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

std::string OutOfMemoryText() {
  return posix::ErrorText(ENOMEM);
}

std::string NoMoreThreadsText() {
  return posix::ErrorText(EAGAIN);
}

}  // namespace pelmora::threads
