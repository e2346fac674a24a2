// pelmora-census --prefixes: the Wine prefixes a census would look at, and the one it would read.
#pragma once

#include <optional>
#include <ostream>
#include <string>

namespace pelmora::census {

// One line per prefix looked at, tab-separated: its path, "key" or "no key" (whether its
// user.reg holds the mail client's DataDir), the DataDir, and "used" on the one a census would
// read (fields escaped as the report's); given is --prefix. Returns 0 when a census would read a
// prefix whose DataDir is not empty; else says why on err and returns 3.
int ListPrefixes(const std::optional<std::string>& given, std::ostream& out, std::ostream& err);

}  // namespace pelmora::census
