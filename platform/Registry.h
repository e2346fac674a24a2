// Read-only access to one value under HKEY_CURRENT_USER.
// Win32: RegOpenKeyExW(KEY_READ) / RegQueryValueExW (size, then data) / RegCloseKey.
// POSIX: the user.reg of the Wine prefix in use (platform/Prefix.h); names match without regard to
// case.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pelmora {

// Value types as the registry numbers them.
enum RegistryType : std::uint32_t {
  kRegNone = 0,
  kRegSz = 1,
  kRegExpandSz = 2,
  kRegBinary = 3,
  kRegDword = 4,
  kRegDwordBigEndian = 5,
  kRegLink = 6,
  kRegMultiSz = 7,
  kRegQword = 11,
};

struct RegistryValue {
  std::uint32_t type = kRegNone;
  // The stored bytes as the registry returns them: text types are UTF-16LE, usually with their NUL.
  std::vector<std::uint8_t> data;
};

enum class RegistryRead {
  kMissing,  // no key, or no such value under it
  kFound,
  kFailed,  // the data query after the size query failed (the value vanished or grew)
};

class Registry {
 public:
  virtual ~Registry() = default;
  // key is relative to HKEY_CURRENT_USER, with "\" separators, e.g. "Software\Vendor\App".
  virtual RegistryRead Read(const std::string& key, const std::string& name,
                            RegistryValue& out) = 0;
};

// A text value's data as UTF-8: its UTF-16LE units up to the first NUL, as the registry's readers
// take them (an odd last byte is no unit). The type is not looked at.
std::string RegistryText(const RegistryValue& value);

// The current user's registry of this system.
Registry& SystemRegistry();

}  // namespace pelmora
