#include "platform/win32/Process_win32.h"

#include <vector>

#include "platform/Process.h"
#include "platform/Text.h"

namespace pelmora::process {

std::string ModuleFileName(const std::function<DWORD(wchar_t* buffer, DWORD size)>& get) {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = get(buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    // A cut name reports the full buffer size, so only a smaller n means a whole name.
    if (n < buffer.size()) {
      return text::FromUtf16(
          std::u16string_view(reinterpret_cast<const char16_t*>(buffer.data()), n));
    }
    if (buffer.size() > 32768) return {};  // longer than any path the system can name
    buffer.resize(buffer.size() * 2);
  }
}

std::string ExecutablePath() {
  return ModuleFileName(
      [](wchar_t* buffer, DWORD size) { return GetModuleFileNameW(nullptr, buffer, size); });
}

std::string UserConfigFolder() {
  return {};
}

std::string UserStateFolder() {
  return ModuleFileName([](wchar_t* buffer, DWORD size) {
    const DWORD n = GetEnvironmentVariableW(L"LOCALAPPDATA", buffer, size);
    // Too small a buffer: the length asked for includes the terminator; report it as too long.
    return n > size ? size : n;
  });
}

}  // namespace pelmora::process
