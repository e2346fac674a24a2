// Reading Wine's text registry files (user.reg, system.reg), as the Linux registry stand-in and
// the code-page lookup need them.
#pragma once

#include <string>
#include <string_view>

#include "platform/Registry.h"

namespace pelmora::posix {

// Reads one value from a Wine registry file ("WINE REGISTRY Version 2") as wineserver reads it.
// key is "\"-separated and relative to the file's root; name "" is the key's default value. Key
// and value names match without regard to ASCII case. A key may appear more than once, and a
// value too: the last line of the value decides. Text values come back as UTF-16LE with their
// terminating NUL. False, with out emptied, when the file, the key or the value is missing, or
// the value's last line is malformed. file is a host path, read afresh on every call and to its
// end: a file that is no hive costs one read, and one that is no regular file (a folder, a FIFO)
// or is longer than files::kMaxWholeFile reads as missing without being read.
bool ReadHiveValue(const std::string& file, std::string_view key, std::string_view name,
                   RegistryValue& out);

}  // namespace pelmora::posix
