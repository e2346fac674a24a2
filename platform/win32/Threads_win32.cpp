#include <windows.h>

#include <bit>
#include <memory>
#include <new>
#include <thread>

#include "platform/Threads.h"
#include "platform/win32/SystemText_win32.h"

namespace pelmora::threads {

namespace {

DWORD WINAPI Run(void* parameter) {
  const std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(parameter));
  (*body)();
  return 0;
}

}  // namespace

bool StartDetached(std::function<void()> body, std::string& error) {
  std::unique_ptr<std::function<void()>> owned;
  try {
    if (InjectedFault(testing::Point::kThreadStart, error)) return false;
    owned = std::make_unique<std::function<void()>>(std::move(body));
  } catch (const std::bad_alloc&) {
    error = OutOfMemoryText();
    return false;
  }
  const HANDLE thread = CreateThread(nullptr, 0, Run, owned.get(), 0, nullptr);
  if (!thread) {
    error = win32::SystemErrorText(GetLastError());
    return false;
  }
  owned.release();  // the thread owns it now
  CloseHandle(thread);
  return true;
}

int UsableCores() {
  // Both masks come back 0 for a process whose threads span processor groups: then every core.
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0)
    return std::popcount(static_cast<unsigned long long>(process));
  return static_cast<int>(std::thread::hardware_concurrency());
}

std::string OutOfMemoryText() {
  return win32::SystemErrorText(ERROR_NOT_ENOUGH_MEMORY);
}

std::string NoMoreThreadsText() {
  return win32::SystemErrorText(ERROR_NOT_ENOUGH_MEMORY);
}

}  // namespace pelmora::threads
