#include <windows.h>

#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/win32/Wide_win32.h"

namespace pelmora {

using win32::W;
namespace {

// Closes the key on every path out of Read.
class KeyGuard {
 public:
  KeyGuard() = default;
  ~KeyGuard() {
    if (key_ != nullptr) RegCloseKey(key_);
  }
  KeyGuard(const KeyGuard&) = delete;
  KeyGuard& operator=(const KeyGuard&) = delete;
  HKEY* out() { return &key_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

class Win32Registry final : public Registry {
 public:
  RegistryRead Read(const std::string& key, const std::string& name, RegistryValue& out) override {
    out = RegistryValue{};
    const std::u16string wkey = text::ToUtf16(key), wname = text::ToUtf16(name);
    KeyGuard k;
    // A key that cannot be opened, for whatever reason, reads like a missing one.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, W(wkey), 0, KEY_READ, k.out()) != ERROR_SUCCESS) {
      return RegistryRead::kMissing;
    }
    DWORD type = REG_NONE, size = 0;
    if (RegQueryValueExW(k.get(), W(wname), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
      return RegistryRead::kMissing;
    }
    out.type = type;
    if (size == 0) return RegistryRead::kFound;
    // The value may have changed since the size was asked: vanished (not found) or grown
    // (more data) both fail here; type and size are taken from this second answer.
    out.data.resize(size);
    if (RegQueryValueExW(k.get(), W(wname), nullptr, &type, out.data.data(), &size) !=
        ERROR_SUCCESS) {
      out = RegistryValue{};
      return RegistryRead::kFailed;
    }
    out.type = type;
    out.data.resize(size);
    return RegistryRead::kFound;
  }
};

}  // namespace

Registry& SystemRegistry() {
  static Win32Registry registry;
  return registry;
}

}  // namespace pelmora
