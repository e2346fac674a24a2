// clang-format off
#include <windows.h>  // first: the other system headers build on it
// clang-format on
#include "ui/win32/Shell_win32.h"

#include "platform/win32/Wide_win32.h"

namespace pelmora::win32 {

ShellCall g_shellExecuteEx = ShellExecuteExW;

void Shell::Open(void* owner, const std::string& path) {
  // "open" on the path alone would try the program extensions on a name that is no folder
  // (a Folder.lst line "..\windows\notepad" would start notepad.exe); the folder class has no
  // such search. The result is not looked at: the shell reports its own failures, or none.
  const std::wstring file = Wide(path);
  SHELLEXECUTEINFOW request{};
  request.cbSize = sizeof request;
  request.fMask = SEE_MASK_CLASSNAME;
  request.hwnd = static_cast<HWND>(owner);
  request.lpVerb = L"open";
  request.lpFile = file.c_str();
  request.lpParameters = L"";
  request.lpDirectory = L"";
  request.nShow = SW_SHOWNORMAL;
  request.lpClass = L"folder";
  g_shellExecuteEx(&request);
}

}  // namespace pelmora::win32
