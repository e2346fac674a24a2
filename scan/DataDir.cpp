#include "scan/DataDir.h"

#include "platform/Errors.h"
#include "platform/Text.h"
#include "scan/ScanMailBoxes.h"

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
  if (value.data.empty()) return {};
  if (value.type != kRegSz && value.type != kRegExpandSz)
    throw Error(std::string("'") + kDataDirValue + "' のデータ型が不正です");
  // Environment references in expandable text stay as they are; an odd last byte is no unit.
  const std::u16string units =
      text::Utf16FromBytes(std::string_view(reinterpret_cast<const char*>(value.data.data()),
                                            value.data.size() & ~std::size_t{1}),
                           false);
  return text::FromUtf16(std::u16string_view(units).substr(0, units.find(u'\0')));
}

}  // namespace pelmora
