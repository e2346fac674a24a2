// File names compared as Windows file systems compare them: without regard to letter case, for all
// of Unicode.
#pragma once

#include <string>
#include <string_view>

namespace pelmora::posix {

// A name's key for comparison without regard to case: each UTF-16 unit upper-cased on its own, as
// NTFS does with its upcase table (ICU's simple upper case of the unit stands in for the table;
// surrogate units stay as they are). "" for a name that is not valid UTF-8: such a name equals
// only itself, byte for byte.
std::u16string NameKey(std::string_view name);

// Whether a and b name the same entry in a folder that ignores case.
bool SameNameNoCase(std::string_view a, std::string_view b);

}  // namespace pelmora::posix
