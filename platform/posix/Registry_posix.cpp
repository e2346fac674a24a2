// The current user's registry on Linux: the user.reg of the Wine prefix in use, read-only. Each
// read chooses the prefix again when none is given (see PrefixFor).
#include "platform/Registry.h"
#include "platform/posix/WineHive_posix.h"
#include "platform/posix/WinePrefix_posix.h"

namespace pelmora {
namespace {

class WineRegistry : public Registry {
 public:
  RegistryRead Read(const std::string& key, const std::string& name, RegistryValue& out) override {
    return posix::ReadHiveValue(posix::PrefixFor(key, name) + "/user.reg", key, name, out)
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
