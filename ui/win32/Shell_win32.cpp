// clang-format off
#include <windows.h>  // first: the other system headers build on it
// clang-format on
#include "ui/win32/Shell_win32.h"

#include <shellapi.h>

#include "platform/win32/Wide_win32.h"

namespace pelmora::win32 {

void Shell::Open(void* owner, const std::string& path) {
  // The result is not looked at: the shell reports its own failures, or none.
  ShellExecuteW(static_cast<HWND>(owner), L"open", Wide(path).c_str(), L"", L"", SW_SHOWNORMAL);
}

}  // namespace pelmora::win32
