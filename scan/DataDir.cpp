/*
 * Fetches the data folder's name from the registry, and completes one given by hand.
 */
#include "scan/DataDir.h"

#include "platform/Errors.h"

namespace pelmora {

std::string ReadDataDir(Registry& registry) {
  RegistryValue value;
  switch (registry.Read(kDataDirKey, kDataDirValue, value)) {
    case RegistryRead::kMissing:
      return {};
    case RegistryRead::kFailed:
      throw Error(std::string("'") + kDataDirValue + "' の取得に失敗しました");
    case RegistryRead::kFound:
      break;
  }
  // Comes before the type check, so an empty value of any type gives "" instead of an error.
  if (value.data.empty()) return {};
  if (value.type != kRegSz && value.type != kRegExpandSz)
    throw Error(std::string("'") + kDataDirValue + "' のデータ型が不正です");
  // Environment references in expandable text stay as they are.
  return RegistryText(value);
}

std::string AsDataFolder(std::string dir) {
  // "/srv/mail" gains "/", "C:\Mail" gains "\"; the empty test must come first, since back() needs
  // a character.
  if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir += dir[0] == '/' ? '/' : '\\';
  return dir;
}

}  // namespace pelmora
