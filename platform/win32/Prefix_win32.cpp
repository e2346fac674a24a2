// Windows reads its own registry: no prefix.
#include "platform/Prefix.h"

namespace pelmora::prefix {

bool Supported() {
  return false;
}

void Use(const std::string&) {}

Listing Look(std::string_view, std::string_view) {
  return {};
}

}  // namespace pelmora::prefix
