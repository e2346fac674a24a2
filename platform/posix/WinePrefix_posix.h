// Where the Wine prefix lies that the Linux build reads the mail client's state from.
#pragma once

#include <cstdlib>
#include <string>

#include "platform/posix/HomeFolder_posix.h"

namespace pelmora::posix {

// $WINEPREFIX, else ~/.wine (see HomeFolder). The environment is read at every call, so a changed
// one takes effect at once.
inline std::string WinePrefix() {
  if (const char* prefix = std::getenv("WINEPREFIX"); prefix && *prefix) return prefix;
  return HomeFolder() + "/.wine";
}

}  // namespace pelmora::posix
