// The system's text for a Win32 error code, in the user's language.
#pragma once

#include <windows.h>

#include <string>

#include "platform/Text.h"

namespace pelmora::win32 {

// FormatMessageW's text without the line break it ends with; "System error <code>" when the
// system has none.
inline std::string SystemErrorText(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::u16string message;
  if (n > 0 && buffer != nullptr) message.assign(reinterpret_cast<const char16_t*>(buffer), n);
  LocalFree(buffer);
  while (!message.empty() && (message.back() == u'\r' || message.back() == u'\n'))
    message.pop_back();
  if (message.empty()) return "System error " + std::to_string(code);
  return text::FromUtf16(message);
}

}  // namespace pelmora::win32
