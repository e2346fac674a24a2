// Where the Wine prefix lies that the Linux build reads the mail client's state from.
#pragma once

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace pelmora::posix {

// $WINEPREFIX, else ~/.wine ($HOME, else the password database's home). Read at every call:
// nothing here is cached, so a changed environment takes effect at once.
inline std::string WinePrefix() {
  if (const char* prefix = std::getenv("WINEPREFIX"); prefix && *prefix) return prefix;
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    // NOLINTNEXTLINE(concurrency-mt-unsafe): TODO: workers reach this; look the home up once
    const passwd* pw = getpwuid(getuid());
    home = pw ? pw->pw_dir : "";
  }
  return std::string(home) + "/.wine";
}

}  // namespace pelmora::posix
