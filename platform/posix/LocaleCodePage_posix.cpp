// The code page follows the locale's language and country, never its codeset: under Wine a
// ja_JP.UTF-8 program has code page 932 and an en_US.UTF-8 one 1252.
#include "platform/posix/LocaleCodePage_posix.h"

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <iterator>

#include "platform/posix/AsciiCase_posix.h"
#include "platform/posix/LocaleTable_posix.h"

namespace pelmora::posix {
namespace {

// Wine takes no longer name (LOCALE_NAME_MAX_LENGTH).
constexpr size_t kLongestName = 85;

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// What setlocale(LC_ALL, "") leaves for LC_CTYPE: the environment's name for it where this
// machine has that locale, whatever becomes of the other categories.
std::string CharacterTypeLocale() {
  const locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (loc == static_cast<locale_t>(nullptr)) return "C";
  freelocale(loc);
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    if (std::string v = Env(name); !v.empty()) return v == "POSIX" ? "C" : v;
  }
  return "C";
}

}  // namespace

std::string SystemLocaleName() {
  std::string name = CharacterTypeLocale();
  return name == "C" ? Env("LC_ALL") : name;
}

std::string WindowsLocaleName(std::string_view unixName) {
  if (unixName.size() >= kLongestName) return "";
  const size_t stop = unixName.find_first_of("_.@");
  if (stop == std::string_view::npos) {
    return unixName == "C" || unixName == "POSIX" ? "en-US" : std::string(unixName);
  }
  std::string_view country, modifier;
  std::string_view rest = unixName.substr(stop);
  if (rest.front() == '_') {
    rest.remove_prefix(1);
    country = rest.substr(0, rest.find_first_of(".@"));
    rest.remove_prefix(country.size());
  }
  if (const size_t at = rest.find('@'); at != std::string_view::npos) {
    modifier = rest.substr(at + 1);
  }
  std::string name(unixName.substr(0, stop));
  if (modifier == "latin") name += "-Latn";
  if (modifier == "cyrillic") name += "-Cyrl";
  if (modifier == "devanagari") name += "-Deva";
  if (unixName[stop] == '_') name += "-" + std::string(country);
  return name;
}

unsigned CodePageOfLocale(std::string_view unixName) {
  std::string name = WindowsLocaleName(unixName);
  for (char& c : name) c = AsciiLower(c);
  const auto* found =
      std::lower_bound(std::begin(kLocaleCodePages), std::end(kLocaleCodePages), name,
                       [](const LocaleCodePage& e, const std::string& n) { return e.name < n; });
  return found != std::end(kLocaleCodePages) && found->name == name ? found->codePage : 1252;
}

}  // namespace pelmora::posix
