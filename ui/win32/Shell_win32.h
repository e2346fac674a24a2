// The shell's "open" on a folder.
#pragma once

#include <windows.h>
// clang-format off
#include <shellapi.h>  // after windows.h, which it builds on
// clang-format on

#include <string>

#include "ui/Toolkit.h"

namespace pelmora::win32 {

// Asks the shell to open a path as a folder, and only as one: the request names the folder class,
// so the shell never looks for a program of that name, and a path that names no folder gets the
// shell's own message. The result is not looked at.
class Shell final : public tk::Shell {
 public:
  void Open(void* owner, const std::string& path) override;
};

// Hands a request to the shell: ShellExecuteExW. Tests replace it to see the request.
using ShellCall = BOOL(WINAPI*)(SHELLEXECUTEINFOW*);
extern ShellCall g_shellExecuteEx;

}  // namespace pelmora::win32
