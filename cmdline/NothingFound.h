// What a program says when the Wine prefix it reads holds no DataDir of the mail client: where it
// looked and what the user can do next (Linux; Windows reads its own registry).
#pragma once

#include <optional>
#include <string>

#include "cmdline/Options.h"
#include "platform/Prefix.h"

namespace pelmora::cmdline {

// One line for standard error, beginning with the program's name, when no prefix of the listing
// is used with a DataDir: how many prefixes were looked at and where (or which prefix was given,
// by --prefix or WINEPREFIX), then the ways on: --prefix DIR, WINEPREFIX, --data-dir DIR and
// pelmora-census --prefixes. Nothing when a prefix would be used, or on Windows. Fit for a
// terminal (ForTerminal).
std::optional<std::string> NothingFound(Program program, const prefix::Listing& listing,
                                        bool prefixOption);

}  // namespace pelmora::cmdline
