// Folder listing over the host's file system: openat + getdents64, with each entry's type taken
// from the listing. Only links (DT_LNK) and file systems that give no type (DT_UNKNOWN) cost a
// stat in the count walks; the size walk stats each file relative to its open folder.
#include "platform/posix/Listing_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Files.h"
#include "platform/Listing.h"
#include "platform/posix/HostPath_posix.h"

namespace pelmora::folders::listing {

namespace {

constexpr std::size_t kListBytes = std::size_t{32} * 1024;

// Opens without leaving the mount that dirfd lies on; EXDEV when the way crosses onto another.
int OpenSameMount(int dirfd, const char* name, int flags) {
  open_how how{};
  how.flags = static_cast<std::uint64_t>(flags);
  how.resolve = RESOLVE_NO_XDEV;
  return static_cast<int>(syscall(SYS_openat2, dirfd, name, &how, sizeof how));
}

// File systems made by the kernel that hold no user data, some of them without end. devtmpfs
// reports the number of tmpfs and cannot be told apart; it holds device nodes, never opened.
bool IsPseudo(int fd) {
  struct statfs fs;
  if (fstatfs(fd, &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case PSTOREFS_MAGIC:
    case BPF_FS_MAGIC:
    case 0x62656570UL:  // configfs
    case DEVPTS_SUPER_MAGIC:
    case 0x19800202UL:  // mqueue
    case HUGETLBFS_MAGIC:
    case 0x65735543UL:  // fusectl
    case BINFMTFS_MAGIC:
    case EFIVARFS_MAGIC:
    case AUTOFS_SUPER_MAGIC:
    case SELINUX_MAGIC:
    case SMACK_MAGIC:
    case NSFS_MAGIC:
    case RDTGROUP_SUPER_MAGIC:
      return true;
    default:
      return false;
  }
}

bool IsDotOrDotDot(const char* n) {
  return n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0'));
}

}  // namespace

int (*g_openSameMount)(int dirfd, const char* name, int flags) = OpenSameMount;
ssize_t (*g_readEntries)(int fd, void* buffer, std::size_t bytes) = getdents64;

struct Lister::State {
  std::unique_ptr<char[]> buffer;  // the listing buffer, made by the first List
  // Set once openat2 turns out to be missing (old kernels, some sandboxes): from then on this
  // walk stats each folder it opens to see when it crosses onto another device.
  bool statEachFolder = false;
  std::vector<dev_t> devices;  // statEachFolder only: the device of each open descriptor, by fd
};

Lister::Lister() : state_(std::make_unique<State>()) {}
Lister::~Lister() = default;

bool Lister::HoldsDescriptors() {
  return true;
}

Handle Lister::OpenStart(const std::string& path) {
  return files::OpenHostFolder(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

Handle Lister::Open(Handle parent, std::string_view name, bool link) {
  // A plain folder must still be one when opened; a link is followed on purpose.
  const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (link ? 0 : O_NOFOLLOW);
  const int dirfd = static_cast<int>(parent);
  State& s = *state_;
  if (!s.statEachFolder) {
    const int fd = g_openSameMount(dirfd, name.data(), flags);
    if (fd >= 0) return fd;
    if (errno != ENOSYS && errno != EPERM) {
      if (errno != EXDEV) return kNoHandle;
      // Another file system: checked once where the walk crosses onto it, never per folder.
      const int other = openat(dirfd, name.data(), flags);
      if (other < 0) return kNoHandle;
      if (IsPseudo(other)) {
        close(other);
        errno = 0;  // passed over on purpose: no failure to report
        return kNoHandle;
      }
      return other;
    }
    s.statEachFolder = true;
  }
  const int fd = openat(dirfd, name.data(), flags);
  if (fd < 0) return kNoHandle;
  struct stat st;
  dev_t above = 0;
  const bool aboveKnown = static_cast<std::size_t>(dirfd) < s.devices.size() &&
                          s.devices[static_cast<std::size_t>(dirfd)] != 0;
  if (aboveKnown) {
    above = s.devices[static_cast<std::size_t>(dirfd)];
  } else if (fstat(dirfd, &st) == 0) {
    above = st.st_dev;
  }
  if (fstat(fd, &st) != 0) {
    const int error = errno;
    close(fd);
    errno = error;
    return kNoHandle;
  }
  if (st.st_dev != above && IsPseudo(fd)) {
    close(fd);
    errno = 0;  // passed over on purpose: no failure to report
    return kNoHandle;
  }
  if (static_cast<std::size_t>(fd) >= s.devices.size())
    s.devices.resize(static_cast<std::size_t>(fd) + 1);
  s.devices[static_cast<std::size_t>(fd)] = st.st_dev;
  return fd;
}

Listed Lister::List(Handle folder, Tally& tally) {
  const int fd = static_cast<int>(folder);
  if (!state_->buffer) state_->buffer = std::make_unique_for_overwrite<char[]>(kListBytes);
  char* const buffer = state_->buffer.get();
  const bool sizes = tally.sizes;
  struct stat st;
  for (bool first = true;; first = false) {
    const ssize_t n = g_readEntries(fd, buffer, kListBytes);
    if (n == 0) return Listed::kAll;
    if (n < 0) {
      tally.CannotRead({}, errno);
      return first ? Listed::kNone : Listed::kPart;
    }
    for (ssize_t at = 0; at < n;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
      at += entry->d_reclen;
      const char* name = entry->d_name;
      if (IsDotOrDotDot(name)) continue;
      unsigned type = entry->d_type;
      bool sized = false;  // st holds the entry's (or its target's) facts
      if (type == DT_UNKNOWN) {
        if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
          tally.CannotRead({name, std::strlen(name) + 1}, errno);
          tally.File(0);
          continue;
        }
        type = IFTODT(st.st_mode);
        sized = true;
      }
      if (type == DT_LNK) {
        // Only the target tells whether it is a folder; a broken link is a file of no size.
        // FIFOs, sockets and devices are asked about, never opened.
        sized = fstatat(fd, name, &st, 0) == 0;
        if (sized && S_ISDIR(st.st_mode)) {
          const Identity target{static_cast<std::uint64_t>(st.st_dev),
                                static_cast<std::uint64_t>(st.st_ino)};
          tally.Folder(name, std::strlen(name) + 1, true, &target);
        } else {
          tally.File(sized && st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0);
        }
        continue;
      }
      if (type == DT_DIR) {
        tally.Folder(name, std::strlen(name) + 1, false, nullptr);
        continue;
      }
      if (sizes && !sized) {
        sized = fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
        if (!sized) tally.CannotRead({name, std::strlen(name) + 1}, errno);
      }
      tally.File(sized && st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0);
    }
  }
}

bool Lister::Identify(Handle folder, Identity& identity) {
  struct stat st;
  if (fstat(static_cast<int>(folder), &st) != 0) return false;
  identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  return true;
}

void Lister::Close(Handle folder) {
  const auto fd = static_cast<std::size_t>(folder);
  if (fd < state_->devices.size()) state_->devices[fd] = 0;
  close(static_cast<int>(folder));
}

std::unique_ptr<Lister> Lister::Split(Handle& folder) {
  auto split = std::make_unique<Lister>();
  split->state_->statEachFolder = state_->statEachFolder;
  const auto fd = static_cast<std::size_t>(folder);
  if (fd < state_->devices.size()) {
    split->state_->devices.resize(fd + 1);
    split->state_->devices[fd] = state_->devices[fd];
    state_->devices[fd] = 0;
  }
  return split;
}

void Lister::Rejoin(Lister& split, Handle& folder) {
  const auto fd = static_cast<std::size_t>(folder);
  if (fd < split.state_->devices.size()) {
    if (fd >= state_->devices.size()) state_->devices.resize(fd + 1);
    state_->devices[fd] = split.state_->devices[fd];
    split.state_->devices[fd] = 0;
  }
}

}  // namespace pelmora::folders::listing
