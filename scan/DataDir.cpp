#include "scan/DataDir.h"

#include "platform/Errors.h"
#include "platform/Text.h"
#include "scan/ScanMailBoxes.h"

namespace pelmora {

RegistryRead GivenDataDir::Read(const std::string&, const std::string&, RegistryValue& out) {
  out = {kRegSz, {}};
  text::AppendUtf16Le(text::ToUtf16(folder_) + u'\0', out.data);
  return RegistryRead::kFound;
}

std::string ReadDataDir(Registry& registry) {
  if (const auto* given = dynamic_cast<const GivenDataDir*>(&registry)) return given->Folder();
  RegistryValue value;
  switch (registry.Read(kDataDirKey, kDataDirValue, value)) {
    case RegistryRead::kMissing:
      return {};
    case RegistryRead::kFailed:
      throw Error(std::string("'") + kDataDirValue + "' の取得に失敗しました");
    case RegistryRead::kFound:
      break;
  }
  if (value.data.empty()) return {};
  if (value.type != kRegSz && value.type != kRegExpandSz)
    throw Error(std::string("'") + kDataDirValue + "' のデータ型が不正です");
  // Environment references in expandable text stay as they are.
  std::u16string units;
  for (std::size_t i = 0; i + 1 < value.data.size(); i += 2) {
    const auto unit = static_cast<char16_t>(value.data[i] | (value.data[i + 1] << 8));
    if (unit == 0) break;
    units.push_back(unit);
  }
  return text::FromUtf16(units);
}

}  // namespace pelmora
