// The mail client's data folder as its registry value names it.
#pragma once

#include <string>
#include <utility>

#include "platform/Registry.h"

namespace pelmora {

// A registry that names a data folder given as host text (the command line's folder): the folder's
// bytes are kept as they are, since a host folder's name need not be UTF-8 text and would not
// survive the round trip through UTF-16 that registry text takes.
class GivenDataDir : public Registry {
 public:
  explicit GivenDataDir(std::string folder) : folder_(std::move(folder)) {}
  const std::string& Folder() const { return folder_; }
  // DataDir (whatever is asked) as registry text, for a reader other than ReadDataDir.
  RegistryRead Read(const std::string& key, const std::string& name, RegistryValue& out) override;

 private:
  std::string folder_;
};

// DataDir under kDataDirKey, exactly as stored up to its first NUL; "" when the key or value is
// missing, the value has no data, or its text is empty. A GivenDataDir's folder byte for byte.
// Throws Error when the value is of another type than text, or when its data cannot be fetched
// after its size.
std::string ReadDataDir(Registry& registry);

}  // namespace pelmora
