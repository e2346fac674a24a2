// Reading Wine's text registry files (user.reg, system.reg), as the Linux registry stand-in and
// the code-page lookup need them.
#pragma once

#include <string>
#include <string_view>

#include "platform/Registry.h"

namespace pelmora::posix {

// Reads one value from a Wine registry file ("WINE REGISTRY Version 2"). key is "\"-separated and
// relative to the file's root; name "" is the key's default value. Key and value names match
// without regard to ASCII case; the first matching key and value win. Text values come back as
// UTF-16LE with their terminating NUL. False, with out emptied, when the file, the key or the value
// is missing, or the value's line is malformed. file is a host path, read afresh on every call and
// only up to the end of the first matching key: a file that is no hive costs one read, and one
// that is no regular file (a folder, a FIFO) or is longer than files::kMaxWholeFile reads as
// missing without being read.
bool ReadHiveValue(const std::string& file, std::string_view key, std::string_view name,
                   RegistryValue& out);

}  // namespace pelmora::posix
