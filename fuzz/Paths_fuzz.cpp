// Windows path mapping: files::HostPath onto a private prefix (whose C: drive holds a few
// folders, so that case-blind lookups are reached), the opener's resolution of the drive's link
// or of a host path's folder in the prefix (files::ResolvedHostPath) and folders::AbsolutePath's
// folding.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Prefix.h"

namespace {

using namespace pelmora;

void MakeDrive() {
  static bool made = false;
  if (made) return;
  made = true;
  const std::string& dir = fuzz::Scratch();
  const std::string prefix = dir + "/prefix";
  for (const char* sub : {"/prefix", "/prefix/dosdevices", "/prefix/dosdevices/unc", "/c",
                          "/c/Mail", "/c/Mail/Data", "/c/Mail/Data/Inbox", "/c/ABC", "/work"}) {
    mkdir((dir + sub).c_str(), 0700);
  }
  if (symlink((dir + "/c").c_str(), (prefix + "/dosdevices/c:").c_str()) != 0) std::abort();
  fuzz::WriteFile(dir + "/c/Mail/Data/Folder.lst", "Inbox\r\n");
  prefix::Use(prefix::At(prefix));
  // Relative paths are looked up from here, never from wherever the fuzzer was started.
  if (chdir((dir + "/work").c_str()) != 0) std::abort();
}

bool IsDriveLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// No "." or ".." step and no empty step (a final separator aside) after the root.
void CheckFolded(std::string_view path, std::size_t rootEnd) {
  std::size_t pos = rootEnd;
  while (pos < path.size()) {
    std::size_t end = pos;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    const std::string_view step = path.substr(pos, end - pos);
    PELMORA_FUZZ_CHECK(step != "." && step != "..");
    PELMORA_FUZZ_CHECK(!step.empty() || end == path.size());
    pos = end + 1;
  }
}

// A path on a drive: "X:...", also behind "\\?\" or "\\.\".
bool OnDrive(std::string_view path) {
  if (path.starts_with("\\\\?\\") || path.starts_with("\\\\.\\")) path.remove_prefix(4);
  return path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':';
}

// shown names the entry that host names, if any. A path too long for the system is left out: the
// resolved one is often shorter.
void CheckSameEntry(const std::string& host, const std::string& shown) {
  struct stat hostFacts {};
  struct stat shownFacts {};
  const bool hostFound = stat(host.c_str(), &hostFacts) == 0;
  const int hostError = errno;
  const bool shownFound = stat(shown.c_str(), &shownFacts) == 0;
  const int shownError = errno;
  if (hostFound && shownFound) {
    PELMORA_FUZZ_CHECK(hostFacts.st_dev == shownFacts.st_dev &&
                       hostFacts.st_ino == shownFacts.st_ino);
  } else if (hostFound || shownFound) {
    PELMORA_FUZZ_CHECK((hostFound ? shownError : hostError) == ENAMETOOLONG);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MakeDrive();
  std::string path(reinterpret_cast<const char*>(data), size);
  path = path.substr(0, path.find('\0'));  // the program's paths never hold a NUL
  // The prefix lies in a scratch folder that no input can name: a leading "@" stands for it, so
  // that host paths through its dosdevices folder are reached.
  if (path.starts_with('@')) path = fuzz::Scratch() + "/prefix" + path.substr(1);

  const std::string host = files::HostPath(path);
  if (!(path.starts_with('/') && path.find('\\') == std::string::npos)) {
    PELMORA_FUZZ_CHECK(host.find('\\') == std::string::npos);
  }

  // What the opener hands the file browser names what the mapped path names.
  const std::string shown = files::ResolvedHostPath(path);
  CheckSameEntry(host, shown);
  if (OnDrive(path)) {
    // The same path with the drive's link, where it leads somewhere, replaced by its target.
    const std::string driveLink = fuzz::Scratch() + "/prefix/dosdevices/c:";
    if (host.starts_with(driveLink) &&
        (host.size() == driveLink.size() || host[driveLink.size()] == '/')) {
      PELMORA_FUZZ_CHECK(shown == fuzz::Scratch() + "/c" + host.substr(driveLink.size()));
    } else {
      PELMORA_FUZZ_CHECK(shown == host);
    }
  } else if (path.starts_with('/')) {
    // A host path's folder (up to its last "/" before any "\") is resolved where it lies in the
    // prefix's dosdevices folder and leads somewhere; the names below it stay, behind a "/".
    const std::string folder = path.substr(0, path.substr(0, path.find('\\')).rfind('/') + 1);
    PELMORA_FUZZ_CHECK(host.starts_with(folder));
    const std::string names = host.substr(folder.size());
    char* real = realpath(folder.c_str(), nullptr);
    if (folder.starts_with(prefix::InUse().drives) && real) {
      const std::string head = real;
      PELMORA_FUZZ_CHECK(shown == head + (head.ends_with('/') ? "" : "/") + names);
    } else {
      PELMORA_FUZZ_CHECK(shown == host);
    }
    std::free(real);
  } else {
    PELMORA_FUZZ_CHECK(shown == host);
  }

  std::string absolute, error;
  PELMORA_FUZZ_CHECK(folders::AbsolutePath(path, absolute, error));
  if (!path.starts_with("\\\\?\\")) {
    // Folding is done once and for all: the absolute form of an absolute path is itself.
    std::string again;
    PELMORA_FUZZ_CHECK(folders::AbsolutePath(absolute, again, error));
    if (again != absolute) {
      std::fprintf(stderr, "%s -> %s -> %s\n", path.c_str(), absolute.c_str(), again.c_str());
    }
    PELMORA_FUZZ_CHECK(again == absolute);
    if (absolute.size() >= 2 && IsDriveLetter(absolute[0]) && absolute[1] == ':') {
      if (absolute[2] != '\\') std::fprintf(stderr, "%s -> %s\n", path.c_str(), absolute.c_str());
      PELMORA_FUZZ_CHECK(absolute.size() >= 3 && absolute[2] == '\\');
      CheckFolded(absolute, 3);
    } else if (absolute.starts_with('/')) {
      CheckFolded(absolute, 1);
    }
  }
  return 0;
}
