// clang-format off
#include <windows.h>  // first: the other system headers build on it
// clang-format on
#include "platform/win32/Console_win32.h"

#include <shellapi.h>

#include <algorithm>

#include "platform/Text.h"
#include "platform/win32/Wide_win32.h"

namespace pelmora::win32 {
namespace {

bool Usable(HANDLE handle) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

bool WriteAll(HANDLE handle, const std::string& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 16));
    if (!WriteFile(handle, bytes.data() + done, chunk, &written, nullptr) || written == 0)
      return false;
    done += written;
  }
  return true;
}

// A console takes UTF-16, whatever its code page; a pipe or file takes UTF-8.
bool Write(HANDLE handle, const std::string& text) {
  DWORD mode = 0;
  if (!GetConsoleMode(handle, &mode)) return WriteAll(handle, text);
  const std::wstring wide = Wide(text);
  DWORD written = 0;
  return WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
}

}  // namespace

std::vector<std::string> Arguments() {
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args = argv ? ArgumentsOf(count, argv) : std::vector<std::string>();
  LocalFree(argv);
  return args;
}

std::vector<std::string> ArgumentsOf(int argc, const wchar_t* const* argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(Narrow(argv[i]));
  return args;
}

int Deliver(int status, const std::string& out, const std::string& err,
            const std::string& caption) {
  const bool toOut = !out.empty();
  const std::string& text = toOut ? out : err;
  if (text.empty()) return status;
  const DWORD which = toOut ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE;
  if (HANDLE handed = GetStdHandle(which); Usable(handed) && Write(handed, text)) return status;
  // Started from a command prompt: its console shows the text below the prompt it has already
  // printed again, as it does not wait for a GUI program.
  if (AttachConsole(ATTACH_PARENT_PROCESS)) {
    HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
    const bool written = Usable(console) && Write(console, "\n" + text);
    if (Usable(console)) CloseHandle(console);
    FreeConsole();
    if (written) return status;
  }
  MessageBoxW(nullptr, Wide(text).c_str(), Wide(caption).c_str(),
              MB_OK | (status == 0 ? MB_ICONINFORMATION : MB_ICONERROR));
  return status;
}

}  // namespace pelmora::win32
