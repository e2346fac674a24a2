// Windows path mapping: files::HostPath onto a private prefix (whose C: drive holds a few
// folders, so that case-blind lookups are reached), the opener's resolution of the drive's link
// (files::ResolvedHostPath) and folders::AbsolutePath's folding.
#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MakeDrive();
  std::string path(reinterpret_cast<const char*>(data), size);
  path = path.substr(0, path.find('\0'));  // the program's paths never hold a NUL

  const std::string host = files::HostPath(path);
  if (!(path.starts_with('/') && path.find('\\') == std::string::npos)) {
    PELMORA_FUZZ_CHECK(host.find('\\') == std::string::npos);
  }

  // What the opener hands the file browser for a path on a drive: the same path with the drive's
  // link, where it leads somewhere, replaced by its target. (Host paths, "\\?\"-prefixed ones
  // among them, are left out: one that runs through the prefix's dosdevices folder is not
  // answered this way yet.)
  if (path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':') {
    const std::string shown = files::ResolvedHostPath(path);
    const std::string driveLink = fuzz::Scratch() + "/prefix/dosdevices/c:";
    if (host.starts_with(driveLink) &&
        (host.size() == driveLink.size() || host[driveLink.size()] == '/')) {
      PELMORA_FUZZ_CHECK(shown == fuzz::Scratch() + "/c" + host.substr(driveLink.size()));
    } else {
      PELMORA_FUZZ_CHECK(shown == host);
    }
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
