#include <windows.h>

#include "platform/Locale.h"
#include "platform/Text.h"

namespace pelmora::locale {

std::string ThousandsSeparator() {
  // The system allows at most three characters and the NUL.
  wchar_t buffer[8] = {};
  const int n = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_STHOUSAND, buffer, 8);
  // The comma when the system cannot tell, as number formatting does by default.
  if (n <= 0) return ",";
  return text::FromUtf16(reinterpret_cast<const char16_t*>(buffer));
}

}  // namespace pelmora::locale
