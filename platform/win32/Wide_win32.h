// UTF-8 inside, UTF-16 at the Win32 call: the two conversions.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "platform/Text.h"

namespace pelmora::win32 {

inline std::wstring Wide(std::string_view utf8) {
  const std::u16string s = text::ToUtf16(utf8);
  return {s.begin(), s.end()};
}

// UTF-16 text as the Win32 call takes it.
inline const wchar_t* W(const std::u16string& utf16) {
  return reinterpret_cast<const wchar_t*>(utf16.c_str());
}

inline std::string Narrow(std::wstring_view utf16) {
  return text::FromUtf16(
      std::u16string_view(reinterpret_cast<const char16_t*>(utf16.data()), utf16.size()));
}

}  // namespace pelmora::win32
