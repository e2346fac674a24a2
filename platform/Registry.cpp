// The registry's portable part: text values as the program reads them.
#include "platform/Registry.h"

#include "platform/Utf16.h"

namespace pelmora {

std::string RegistryText(const RegistryValue& value) {
  const std::u16string units =
      text::Utf16FromBytes(std::string_view(reinterpret_cast<const char*>(value.data.data()),
                                            value.data.size() & ~std::size_t{1}),
                           false);
  return text::FromUtf16(std::u16string_view(units).substr(0, units.find(u'\0')));
}

}  // namespace pelmora
