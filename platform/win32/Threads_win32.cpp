#include <windows.h>

#include <memory>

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
  auto* owned = new std::function<void()>(std::move(body));
  const HANDLE thread = CreateThread(nullptr, 0, Run, owned, 0, nullptr);
  if (!thread) {
    const DWORD code = GetLastError();
    delete owned;
    error = win32::SystemErrorText(code);
    return false;
  }
  CloseHandle(thread);
  return true;
}

}  // namespace pelmora::threads
