// The ANSI code page that Wine gives a program from the Unix locale the program starts in.
#pragma once

#include <string>
#include <string_view>

namespace pelmora::posix {

// The locale that Wine takes as the system's: the character type's, as the C library sets it from
// LC_ALL, LC_CTYPE and LANG; where that is "C" (none is set, or one of them names a locale this
// machine lacks, so that none takes), LC_ALL as it stands. "" when there is neither.
std::string SystemLocaleName();

// A Unix locale's Windows name, as Wine forms it: "ja_JP.UTF-8" is "ja-JP", "sr_RS@latin"
// "sr-Latn-RS", "C" and "POSIX" "en-US"; the codeset and other modifiers are dropped.
std::string WindowsLocaleName(std::string_view unixName);

// The ANSI code page of a Unix locale: its Windows locale's, 65001 where that has none, and 1252
// where the name names no locale (as for "" and "C.UTF-8").
unsigned CodePageOfLocale(std::string_view unixName);

}  // namespace pelmora::posix
