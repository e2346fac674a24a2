/*
 * Compares names through a key upper-cased unit by unit, after a plain byte comparison that lets a
 * name of invalid UTF-8 still equal itself.
 */
#include "platform/posix/NameCase_posix.h"

#include <unicode/uchar.h>

#include "platform/Text.h"

namespace pelmora::posix {

std::u16string NameKey(std::string_view name) {
  if (text::ValidUtf8(name) != name) return {};
  std::u16string key = text::ToUtf16(name);
  for (char16_t& unit : key) {
    if (unit < 0x80) {
      if (unit >= u'a' && unit <= u'z') unit = static_cast<char16_t>(unit - u'a' + u'A');
    } else if (unit < 0xD800 || unit > 0xDFFF) {
      const UChar32 upper = u_toupper(unit);
      if (upper <= 0xFFFF) unit = static_cast<char16_t>(upper);
    }
  }
  return key;
}

bool SameNameNoCase(std::string_view a, std::string_view b) {
  if (a == b) return true;
  const std::u16string key = NameKey(a);
  // Two different invalid names both have the key "", so an empty key must not count as a match.
  return !key.empty() && key == NameKey(b);
}

}  // namespace pelmora::posix
