// Folder facts and tree walks over the host's file system: openat + getdents64, with the entry's
// type taken from the listing. Only links (DT_LNK) and file systems that give no type (DT_UNKNOWN)
// cost a stat in the count walks; the size walk stats each file relative to its open folder.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/posix/HostPath_posix.h"

namespace pelmora::folders {

PathKind Probe(const std::string& path) {
  const std::string host = files::HostPath(path);
  struct stat st;
  if (lstat(host.c_str(), &st) != 0) {
    return errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG || errno == ELOOP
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
      // NOLINTNEXTLINE(concurrency-mt-unsafe): the system error numbers have fixed texts
      error = std::strerror(errno);
      return false;
    }
    absolute = Fold("/", path.empty() ? cwd.get() : std::string(cwd.get()) + "/" + path, '/');
  }
  return true;
}

namespace {

constexpr std::size_t kListBytes = std::size_t{32} * 1024;
// Folders this deep and deeper close their descriptor once listed, so that a walk holds at most
// this many open; their subfolders are opened by a path from the deepest folder still open.
constexpr std::size_t kOpenDepth = 16;

// A subfolder still to be entered.
struct Child {
  std::uint32_t name;  // offset of its NUL-terminated name in Walker::names_
  bool link;           // reached through a link; then dev/ino are its target's identity
  dev_t dev;
  ino_t ino;
};

// A folder on the way down from the root.
struct Frame {
  int fd;              // -1 once closed early (see kOpenDepth)
  std::uint32_t name;  // own name in names_ (unused for the root)
  std::size_t next;    // its subfolders are children_[next, end)
  std::size_t end;
  std::size_t begin;   // children_ size before its subfolders were added
  std::size_t names;   // names_ size before its subfolders were added
  bool known = false;  // dev/ino are set (worked out only when a link needs them)
  dev_t dev = 0;
  ino_t ino = 0;
};

bool IsDotOrDotDot(const char* n) {
  return n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0'));
}

class Walker {
 public:
  explicit Walker(Measure what) : what_(what), buffer_(new char[kListBytes]) {}
  ~Walker() {
    for (const Frame& f : frames_)
      if (f.fd >= 0) close(f.fd);
  }

  bool Run(const std::string& host) {
    const int fd = open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    Enter(fd, 0);
    while (!frames_.empty()) {
      Frame& top = frames_.back();
      if (top.next == top.end) {
        if (top.fd >= 0) close(top.fd);
        children_.resize(top.begin);
        names_.resize(top.names);
        frames_.pop_back();
        continue;
      }
      const Child child = children_[top.next++];
      if (child.link && OnPath(child.dev, child.ino)) continue;  // a loop: counted, not entered
      const int childFd = OpenChild(child);
      if (childFd >= 0) Enter(childFd, child.name);
    }
    return true;
  }

  std::uint64_t total() const { return total_; }

 private:
  // Lists the open folder fd and, when it has subfolders, keeps it on the way down.
  void Enter(int fd, std::uint32_t name) {
    Frame frame{fd, name, children_.size(), 0, children_.size(), names_.size()};
    List(fd);
    frame.end = children_.size();
    if (frame.next == frame.end) {
      close(fd);
      return;
    }
    if (frames_.size() >= kOpenDepth) {
      struct stat st;
      frame.known = true;
      if (fstat(fd, &st) == 0) {
        frame.dev = st.st_dev;
        frame.ino = st.st_ino;
      }
      close(fd);
      frame.fd = -1;
    }
    frames_.push_back(frame);
  }

  // Adds up every entry of the open folder and queues its subfolders. A listing that fails
  // part-way keeps what it has read.
  void List(int fd) {
    char* const buffer = buffer_.get();
    struct stat st;
    for (;;) {
      const ssize_t n = getdents64(fd, buffer, kListBytes);
      if (n <= 0) return;
      for (ssize_t at = 0; at < n;) {
        const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
        at += entry->d_reclen;
        const char* name = entry->d_name;
        if (IsDotOrDotDot(name)) continue;
        unsigned type = entry->d_type;
        bool sized = false;  // st holds the entry's (or its target's) facts
        if (type == DT_UNKNOWN) {
          if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            Add(false, false, false, st, name);
            continue;
          }
          type = IFTODT(st.st_mode);
          sized = true;
        }
        if (type == DT_LNK) {
          // Only the target tells whether it is a folder; a broken link is a file of no size.
          sized = fstatat(fd, name, &st, 0) == 0;
          Add(sized && S_ISDIR(st.st_mode), true, sized, st, name);
          continue;
        }
        if (type == DT_DIR) {
          Add(true, false, sized, st, name);
          continue;
        }
        if (what_ == Measure::kBytes && !sized)
          sized = fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
        Add(false, false, sized, st, name);
      }
    }
  }

  void Add(bool folder, bool link, bool sized, const struct stat& st, const char* name) {
    if (!folder) {
      if (what_ == Measure::kFiles) ++total_;
      if (what_ == Measure::kBytes && sized && st.st_size > 0)
        total_ += static_cast<std::uint64_t>(st.st_size);
      return;
    }
    if (what_ == Measure::kFolders) ++total_;
    const std::size_t length = std::strlen(name);
    Child child{static_cast<std::uint32_t>(names_.size()), link, 0, 0};
    if (link) {
      child.dev = st.st_dev;
      child.ino = st.st_ino;
    }
    names_.append(name, length + 1);
    children_.push_back(child);
  }

  // Whether a folder of this identity is already on the way down from the root.
  bool OnPath(dev_t dev, ino_t ino) {
    for (Frame& f : frames_) {
      if (!f.known) {
        struct stat st;
        f.known = true;
        if (fstat(f.fd, &st) == 0) {
          f.dev = st.st_dev;
          f.ino = st.st_ino;
        }
      }
      if (f.known && f.dev == dev && f.ino == ino) return true;
    }
    return false;
  }

  int OpenChild(const Child& child) {
    // A plain folder must still be one when opened; a link is followed on purpose.
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (child.link ? 0 : O_NOFOLLOW);
    const Frame& parent = frames_.back();
    if (parent.fd >= 0) return openat(parent.fd, names_.data() + child.name, flags);
    std::size_t anchor = frames_.size() - 1;
    while (frames_[anchor].fd < 0) --anchor;  // the root always stays open
    path_.clear();
    for (std::size_t i = anchor + 1; i < frames_.size(); ++i) {
      path_ += names_.data() + frames_[i].name;
      path_ += '/';
    }
    path_ += names_.data() + child.name;
    return openat(frames_[anchor].fd, path_.c_str(), flags);
  }

  const Measure what_;
  std::uint64_t total_ = 0;
  std::unique_ptr<char[]> buffer_;
  std::vector<Frame> frames_;
  std::vector<Child> children_;
  std::string names_;  // NUL-terminated names of the queued subfolders
  std::string path_;   // scratch for opens below closed folders
};

}  // namespace

bool Walk(const std::string& path, Measure what, std::uint64_t& total, WalkHelpers*) {
  Walker walker(what);
  const bool listed = walker.Run(files::HostFolderPath(path));
  total = walker.total();
  return listed;
}

}  // namespace pelmora::folders
