// The current user's registry on Linux: the user.reg of the Wine prefix in use, read-only. Each
// read reads the file again, so a value the client changed since is seen.
#include "platform/Prefix.h"
#include "platform/Registry.h"
#include "platform/posix/WineHive_posix.h"

namespace pelmora {
namespace {

class WineRegistry : public Registry {
 public:
  RegistryRead Read(const std::string& key, const std::string& name, RegistryValue& out) override {
    return posix::ReadHiveValue(prefix::InUse().path + "/user.reg", key, name, out)
               ? RegistryRead::kFound
               : RegistryRead::kMissing;
  }
};

}  // namespace

Registry& SystemRegistry() {
  static WineRegistry registry;
  return registry;
}

}  // namespace pelmora
