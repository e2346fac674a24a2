// Where the Wine prefix lies that the Linux build reads the mail client's state from.
#pragma once

#include <string>
#include <string_view>

namespace pelmora::posix {

// The prefix in use: the one given to prefix::Use, else $WINEPREFIX, else the one the last
// PrefixFor chose for the current home (see HomeFolder), else ~/.wine. The environment is read at
// every call, so a changed one takes effect at once. Any thread.
std::string WinePrefix();

// The prefix whose user.reg a read of the value `name` under `key` reads: the given one (as
// WinePrefix), else the newest found below the home whose value is non-empty text
// (PrefixSearch_posix.h), which becomes the prefix in use; ~/.wine when none has one. Each call
// looks again, so that a prefix whose program has run since is found. Main thread.
std::string PrefixFor(std::string_view key, std::string_view name);

}  // namespace pelmora::posix
