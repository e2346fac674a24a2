// Path facts over the host's file system. The walk lies in Walk.cpp over Listing_posix.cpp.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/posix/ErrorText_posix.h"
#include "platform/posix/HostPath_posix.h"

namespace pelmora::folders {

PathKind Probe(const std::string& path) {
  std::string host;
  struct stat st;
  if (const int error = files::StatHostPath(path, false, host, st); error != 0) {
    return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG || error == ELOOP
               ? PathKind::kMissing
               : PathKind::kUnknown;
  }
  if (S_ISLNK(st.st_mode)) {
    // A link counts as what it leads to; one whose target cannot be reached names nothing.
    if (stat(host.c_str(), &st) != 0) return PathKind::kMissing;
  }
  return S_ISDIR(st.st_mode) ? PathKind::kFolder : PathKind::kFile;
}

namespace {

bool IsSeparator(char c) {
  return c == '/' || c == '\\';
}

bool IsDriveLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// root followed by rest's steps, "." and ".." folded (never above root), joined by sep. A
// trailing separator of rest is kept.
std::string Fold(std::string root, std::string_view rest, char sep) {
  std::vector<std::string_view> steps;
  std::size_t i = 0;
  while (i < rest.size()) {
    std::size_t j = i;
    while (j < rest.size() && !IsSeparator(rest[j])) ++j;
    const std::string_view step = rest.substr(i, j - i);
    if (step == "..") {
      if (!steps.empty()) steps.pop_back();
    } else if (!step.empty() && step != ".") {
      steps.push_back(step);
    }
    i = j + 1;
  }
  std::string out = std::move(root);
  for (const std::string_view step : steps) {
    if (out.empty() || out.back() != sep) out += sep;
    out += step;
  }
  if (!rest.empty() && IsSeparator(rest.back()) && (out.empty() || out.back() != sep)) out += sep;
  return out;
}

}  // namespace

bool AbsolutePath(const std::string& path, std::string& absolute, std::string& error) {
  const std::string_view p = path;
  if (p.starts_with("\\\\?\\")) {
    absolute = path;  // taken as it stands, as the system does
  } else if (p.size() >= 2 && IsSeparator(p[0]) && IsSeparator(p[1])) {
    // \\server\share\...: the share is the root
    std::size_t end = 2;
    for (int part = 0; part < 2 && end <= p.size(); ++part) {
      while (end < p.size() && !IsSeparator(p[end])) ++end;
      if (part == 0) ++end;
    }
    end = std::min(end, p.size());
    std::string root = "\\\\" + std::string(p.substr(2, end - 2));
    for (char& c : root) c = c == '/' ? '\\' : c;
    absolute = Fold(root, p.substr(end), '\\');
  } else if (p.size() >= 2 && IsDriveLetter(p[0]) && p[1] == ':') {
    absolute = Fold(std::string(p.substr(0, 2)) + "\\", p.substr(2), '\\');
  } else if (!p.empty() && p[0] == '\\') {
    absolute = Fold("\\", p.substr(1), '\\');
  } else if (!p.empty() && p[0] == '/') {
    absolute = Fold("/", p.substr(1), '/');
  } else {
    std::unique_ptr<char, void (*)(void*)> cwd(getcwd(nullptr, 0), free);
    if (!cwd) {
      error = posix::ErrorText(errno);
      return false;
    }
    absolute = Fold("/", path.empty() ? cwd.get() : std::string(cwd.get()) + "/" + path, '/');
  }
  return true;
}

}  // namespace pelmora::folders
