#include <windows.h>

#include "platform/Process.h"
#include "platform/Text.h"

namespace pelmora::process {

std::string ExecutablePath() {
  // MAX_PATH on purpose: a longer path comes back cut, as the settings file's location expects.
  wchar_t buffer[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
  return text::FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(buffer), n));
}

}  // namespace pelmora::process
