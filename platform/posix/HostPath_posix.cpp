// The mapping of Windows paths onto the host's files: Windows' rules on the text first, then each
// name below the root looked up as it stands and, only when that misses, without regard to case.
#include "platform/posix/HostPath_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "platform/Files.h"
#include "platform/Prefix.h"
#include "platform/posix/AsciiCase_posix.h"
#include "platform/posix/NameCase_posix.h"

namespace pelmora::files {
namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

bool IsDriveLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

void Append(std::string& path, std::string_view name) {
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
}

// Adds the names of rest to split by Windows' rules on the text; the first `fixed` names (a
// share's server and share) are never folded away. literal: names are taken as they stand.
void AddNames(std::string_view rest, std::size_t fixed, bool literal, SplitPath& split) {
  split.trailingSeparator = !rest.empty() && IsSeparator(rest.back());
  const bool relative = split.root.empty();
  std::size_t at = 0;
  while (at < rest.size()) {
    if (IsSeparator(rest[at])) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    std::string name(rest.substr(at, end - at));
    const bool last = end == rest.size();
    at = end;
    if (!literal) {
      if (name == ".") continue;
      if (name == "..") {
        if (split.names.size() > fixed && split.names.back() != "..") {
          split.names.pop_back();
        } else if (relative) {
          split.names.push_back(name);  // above the working folder: left to the system
        }
        continue;
      }
      if (!last) {
        if (name.back() == '.') name.pop_back();  // one dot only, as Windows drops it
      } else {
        while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
        if (name.empty()) {
          split.trailingSeparator = true;  // "x\ .." names x's folder
          continue;
        }
      }
    }
    split.names.push_back(std::move(name));
  }
}

std::string Join(const SplitPath& split) {
  std::string out = split.root;
  for (const std::string& name : split.names) Append(out, name);
  if (split.trailingSeparator && (out.empty() || out.back() != '/')) out += '/';
  return out;
}

// The name in folder that names the same entry as name without regard to case, or "".
std::string FindNoCase(const std::string& folder, std::string_view name) {
  const std::u16string key = posix::NameKey(name);
  if (key.empty()) return {};  // not text: only the exact name, which is missing
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return {};
  std::string found;
  while (const dirent* entry = readdir(dir)) {
    if (posix::NameKey(entry->d_name) == key) {
      found = entry->d_name;
      break;
    }
  }
  closedir(dir);
  return found;
}

}  // namespace

SplitPath SplitWindowsPath(std::string_view path) {
  SplitPath split;
  if (path.starts_with('/')) {
    // A host path, joined with Folder.lst's lines (which use "\"): its folder is used as given.
    const std::size_t cut = path.substr(0, path.find('\\')).rfind('/');
    split.root = std::string(path.substr(0, cut + 1));
    AddNames(path.substr(cut + 1), 0, false, split);
    return split;
  }
  std::string_view rest = path;
  bool literal = false;
  if (rest.starts_with("\\\\?\\")) {
    literal = true;
    rest.remove_prefix(4);
  } else if (rest.starts_with("\\\\.\\")) {
    rest.remove_prefix(4);
  }
  const bool prefixed = rest.data() != path.data();
  // The prefix in use never changes once a program runs: no lock on the way of every path.
  const std::string& drives = prefix::InUse().drives;
  if (rest.size() >= 2 && IsDriveLetter(rest[0]) && rest[1] == ':') {
    split.root = drives + posix::AsciiLower(rest[0]) + ":";
    rest.remove_prefix(2);
    AddNames(rest, 0, literal, split);  // "C:name" is taken from C:'s root
  } else if (prefixed && posix::StartsWithNoCase(rest, "UNC\\")) {
    split.root = drives + "unc";
    AddNames(rest.substr(3), 2, literal, split);
  } else if (!prefixed && rest.size() >= 2 && IsSeparator(rest[0]) && IsSeparator(rest[1])) {
    split.root = drives + "unc";
    AddNames(rest.substr(1), 2, literal, split);
  } else if (!rest.empty() && IsSeparator(rest[0])) {
    // "\..." lies on the host's root: the working folder of a Linux process lies on the drive that
    // Wine maps to "/".
    split.root = "/";
    AddNames(rest, 0, literal, split);
  } else {
    AddNames(rest, 0, literal, split);
  }
  return split;
}

std::string HostPath(const std::string& path) {
  if (path.empty()) return path;
  const SplitPath split = SplitWindowsPath(path);
  std::string exact = Join(split);
  struct stat st {};
  if (exact.empty()) return ".";
  if (split.names.empty() || lstat(exact.c_str(), &st) == 0) return exact;
  // Name by name: as it stands when it exists, else the one in its folder that differs only in
  // case. Below the first name that is missing altogether nothing is looked up: nothing can exist.
  std::string out = split.root;
  bool missing = false;
  for (const std::string& name : split.names) {
    const std::string folder = out;
    Append(out, name);
    if (missing) continue;
    if (lstat(out.c_str(), &st) == 0) continue;
    const std::string found = errno == ENOENT ? FindNoCase(folder, name) : std::string();
    if (found.empty()) {
      missing = true;
    } else {
      out.resize(out.size() - name.size());
      out += found;
    }
  }
  if (split.trailingSeparator && out.back() != '/') out += '/';
  return out;
}

namespace {

// A folder's path as its listing names it: the last name is one before a separator.
template <typename Map>
std::string FolderPath(const std::string& path, Map map) {
  if (path.empty() || IsSeparator(path.back())) return map(path);
  std::string host = map(path + '\\');
  if (host.size() > 1 && host.back() == '/') host.pop_back();
  return host;
}

// call (negative with errno set when it fails) on the exact mapping of path, left in host; again
// on the mapping that looks names up without regard to case, only when the exact one names
// nothing and the lookup finds something else.
template <typename Exact, typename LookUp, typename Call>
int ExactFirst(const std::string& path, Exact exact, LookUp lookUp, std::string& host, Call call) {
  host = exact(path);
  const int result = call(host);
  if (result >= 0 || errno != ENOENT) return result;
  std::string found = lookUp(path);
  if (found == host) {
    errno = ENOENT;
    return result;
  }
  host = std::move(found);
  return call(host);
}

}  // namespace

std::string ResolvedHostPath(const std::string& path) {
  std::string host = HostPath(path);
  const std::string root = SplitWindowsPath(path).root;
  const std::string& drives = prefix::InUse().drives;
  if (!root.starts_with(drives) || !host.starts_with(root)) return host;
  char* target = realpath(root.c_str(), nullptr);
  if (!target) return host;
  std::string resolved = target;
  std::free(target);
  std::string_view rest = std::string_view(host).substr(root.size());
  // A drive's root (".../m:") comes before a "/" of the rest; a host path's folder (".../m:/") ends
  // in its own, which realpath leaves out.
  if (root.ends_with('/') && !resolved.ends_with('/')) resolved += '/';
  if (resolved.ends_with('/') && rest.starts_with('/')) rest.remove_prefix(1);
  return resolved + std::string(rest);
}

std::string HostFolderPath(const std::string& path) {
  return FolderPath(path, [](const std::string& p) { return HostPath(p); });
}

std::string ExactHostPath(const std::string& path) {
  if (path.empty()) return path;
  const std::string exact = Join(SplitWindowsPath(path));
  return exact.empty() ? "." : exact;
}

int StatHostPath(const std::string& path, bool follow, std::string& host, struct stat& facts) {
  const auto call = [&](const std::string& p) {
    return follow ? stat(p.c_str(), &facts) : lstat(p.c_str(), &facts);
  };
  return ExactFirst(path, ExactHostPath, HostPath, host, call) == 0 ? 0 : errno;
}

int OpenHostFolder(const std::string& path, int flags) {
  std::string host;
  return ExactFirst(
      path, [](const std::string& p) { return FolderPath(p, ExactHostPath); }, HostFolderPath, host,
      [flags](const std::string& p) { return open(p.c_str(), flags); });
}

}  // namespace pelmora::files
