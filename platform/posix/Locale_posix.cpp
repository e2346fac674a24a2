// The user's thousands separator, from the locale that the environment names.
#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/Locale.h"
#include "platform/posix/Ansi_posix.h"

namespace pelmora::locale {
namespace {

std::string EnvironmentKey() {
  std::string key;
  for (const char* name : {"LC_ALL", "LC_NUMERIC", "LC_CTYPE", "LANG"}) {
    const char* v = std::getenv(name);
    key += v ? v : "";
    key += '\n';
  }
  return key;
}

// The separator of the locale that the environment names; "" when it has none or is unknown.
// newlocale reads the environment as setlocale(LC_ALL, "") would, without changing the process's
// locale under other threads.
std::string SeparatorOfEnvironment() {
  const locale_t loc = newlocale(LC_NUMERIC_MASK | LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (loc == static_cast<locale_t>(0)) return "";
  std::string separator = nl_langinfo_l(THOUSEP, loc);
  const std::string codeset = nl_langinfo_l(CODESET, loc);
  freelocale(loc);
  if (codeset != "UTF-8" && !separator.empty()) {
    separator = posix::AnsiConverter(codeset).Decode(separator);
  }
  return separator;
}

}  // namespace

std::string ThousandsSeparator() {
  static std::mutex mutex;
  static std::string cachedKey;
  static std::string cached;
  const std::string key = EnvironmentKey();
  std::lock_guard lock(mutex);
  if (cached.empty() || key != cachedKey) {
    const std::string separator = SeparatorOfEnvironment();
    cached = separator.empty() ? "," : separator;
    cachedKey = key;
  }
  return cached;
}

}  // namespace pelmora::locale
