// The mapping of Windows paths onto the host's files.
#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <string_view>

#include "platform/Files.h"
#include "platform/posix/AsciiCase_posix.h"
#include "platform/posix/WinePrefix_posix.h"

namespace pelmora::files {
namespace {

using posix::AsciiLower;
using posix::EqualNoCase;
using posix::StartsWithNoCase;

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// The name in folder that equals name without regard to case, or "" when there is none.
std::string FindNoCase(const std::string& folder, std::string_view name) {
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return {};
  std::string found;
  while (const dirent* entry = readdir(dir)) {
    if (EqualNoCase(entry->d_name, name)) {
      found = entry->d_name;
      break;
    }
  }
  closedir(dir);
  return found;
}

}  // namespace

std::string HostPath(const std::string& path) {
  // A host path (a data folder given on the command line) is joined with Folder.lst's lines,
  // which use "\": only then does it need mapping.
  if (path.empty() || (path[0] == '/' && path.find('\\') == std::string::npos)) return path;
  std::string_view rest = path;
  std::string out;
  if (rest.starts_with("\\\\?\\") || rest.starts_with("\\\\.\\")) rest.remove_prefix(4);
  if (rest.size() >= 2 && std::isalpha(static_cast<unsigned char>(rest[0])) && rest[1] == ':') {
    out = posix::WinePrefix() + "/dosdevices/" + AsciiLower(rest[0]) + ":";
    rest.remove_prefix(2);
    if (!rest.empty() && !IsSeparator(rest[0])) out += '/';  // "C:name" is relative to C:'s root
  } else if (StartsWithNoCase(rest, "UNC\\") && rest.data() != path.data()) {
    out = posix::WinePrefix() + "/dosdevices/unc";
    rest.remove_prefix(3);
  } else if (rest.size() >= 2 && IsSeparator(rest[0]) && IsSeparator(rest[1])) {
    out = posix::WinePrefix() + "/dosdevices/unc";
    rest.remove_prefix(1);
  }
  // Otherwise a path relative to the working folder, or "\..." on the host's root (the working
  // folder of a Linux process lies on the drive that Wine maps to "/").

  // Each component is taken as it stands when it exists; else its parent is listed once for a
  // name that differs only in case. After the first component that is missing altogether no
  // further lookups are made: nothing below it can exist.
  bool missing = false;
  while (!rest.empty()) {
    if (IsSeparator(rest[0])) {
      out += '/';
      rest.remove_prefix(1);
      continue;
    }
    size_t end = 0;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    const std::string_view name = rest.substr(0, end);
    rest.remove_prefix(end);
    if (!missing && name != "." && name != "..") {
      struct stat st {};
      const std::string exact = out + std::string(name);
      if (lstat(exact.c_str(), &st) != 0) {
        const std::string found = errno == ENOENT ? FindNoCase(out, name) : std::string();
        if (!found.empty()) {
          out += found;
          continue;
        }
        missing = true;
      }
    }
    out += name;
  }
  return out;
}

}  // namespace pelmora::files
