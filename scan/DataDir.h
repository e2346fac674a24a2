// The mail client's data folder as its registry value names it.
#pragma once

#include <string>

#include "platform/Registry.h"

namespace pelmora {

// The registry key and value that name the mail client's data folder.
inline constexpr const char* kDataDirKey = "Software\\RimArts\\B2\\Settings";
inline constexpr const char* kDataDirValue = "DataDir";

// DataDir under kDataDirKey, exactly as stored up to its first NUL; "" when the key or value is
// missing, the value has no data, or its text is empty.
// Throws Error when the value is of another type than text, or when its data cannot be fetched
// after its size.
std::string ReadDataDir(Registry& registry);

// A folder given on a command line (--data-dir) as a data folder: a separator appended when it has
// none ("/" after a host path, which begins with "/", else "\").
std::string AsDataFolder(std::string dir);

}  // namespace pelmora
