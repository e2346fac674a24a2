// What a walk could not read, in the host's words: errno, its text, host paths.
#include <cerrno>

#include "platform/Files.h"
#include "platform/Listing.h"
#include "platform/posix/ErrorText_posix.h"

namespace pelmora::folders::listing {

int LastError() {
  return errno;
}

std::string ErrorText(int error) {
  return posix::ErrorText(error);
}

std::string HostText(const std::string& path) {
  return files::HostPath(path);
}

std::string HostText(const std::string& hostPath, std::string_view name) {
  if (!name.empty() && name.back() == '\0') name.remove_suffix(1);
  std::string path = hostPath;
  if (path.empty() || path.back() != '/') path += '/';
  return path.append(name);
}

}  // namespace pelmora::folders::listing
