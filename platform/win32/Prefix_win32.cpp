// Windows reads its own registry: no prefix.
#include "platform/Files.h"
#include "platform/Prefix.h"

namespace pelmora::prefix {

bool Supported() {
  return false;
}

Prefix At(const std::string&) {
  return {};
}

Listing Look(const std::optional<std::string>&, std::string_view, std::string_view) {
  return {};
}

Prefix Choose(const std::optional<std::string>&, std::string_view, std::string_view) {
  return {};
}

Prefix ChooseFrom(const Listing&) {
  return {};
}

std::optional<std::string> Unusable(const std::string&) {
  return std::nullopt;
}

std::optional<std::string> UnmappedDrive(std::string_view) {
  return std::nullopt;
}

void Use(Prefix) {}

const Prefix& InUse() {
  static const Prefix none;
  return none;
}

}  // namespace pelmora::prefix

namespace pelmora::files {

// No prefix, so no drive link to resolve.
std::string ResolvedHostPath(const std::string& path) {
  return path;
}

}  // namespace pelmora::files
