// The user's number conventions.
#pragma once

#include <string>

namespace pelmora::locale {

// The user's thousands separator as UTF-8 (POSIX: the locale's; "," where the locale has none).
std::string ThousandsSeparator();

}  // namespace pelmora::locale
