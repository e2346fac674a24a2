#include "ui/Title.h"

#include "platform/Text.h"

namespace pelmora {
namespace {

// Lower case for the capitals of ASCII, Latin-1, basic Greek and basic Cyrillic; every other
// character (Japanese among them) passes unchanged.
char16_t Lower(char16_t c) {
  if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) ||
      (c >= 0x391 && c <= 0x3AB && c != 0x3A2) || (c >= 0x410 && c <= 0x42F))
    return static_cast<char16_t>(c + 0x20);
  if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 0x50);
  return c;
}

}  // namespace

std::string ProvisionalTitle(std::string_view executablePath) {
  std::string_view name = executablePath.substr(executablePath.find_last_of("\\/") + 1);
  name = name.substr(0, name.find('.'));
  std::u16string title = text::ToUtf16(name);
  // After the first character, which may be a surrogate pair.
  const bool pair = !title.empty() && title[0] >= 0xD800 && title[0] <= 0xDBFF;
  for (std::size_t i = pair ? 2 : 1; i < title.size(); ++i) title[i] = Lower(title[i]);
  return text::FromUtf16(title);
}

}  // namespace pelmora
