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
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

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

using Unread = std::vector<std::pair<std::string, int>>;

// The sizes of names, each with its terminator, in the open folder fd. What cannot be asked about
// goes to unread, when someone listens (not null).
std::uint64_t SizesOf(int fd, const std::string& names, Unread* unread) {
  std::uint64_t bytes = 0;
  struct stat st;
  for (std::size_t at = 0; at < names.size();) {
    const char* name = names.data() + at;
    const std::size_t size = std::strlen(name) + 1;
    at += size;
    if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (unread) unread->push_back({std::string(name, size), errno});
      continue;
    }
    if (st.st_size > 0) bytes += static_cast<std::uint64_t>(st.st_size);
  }
  return bytes;
}

// Reads the sizes of one folder's files in batches, each handed to an idle helper when there is
// one and read by the walker itself when there is none. One large flat folder is a single job for
// the walk, which lends only subfolders; its stats are what share well. The folder stays open
// until every batch has been read: the destructor waits for them.
class SharedSizes {
 public:
  SharedSizes(int fd, WalkHelpers& helpers, bool listen)
      : fd_(fd),
        helpers_(helpers),
        listen_(listen),
        batch_(helpers.LendAfter() < 16 ? 16 : 4 * helpers.LendAfter()) {}
  ~SharedSizes() { Wait(); }
  SharedSizes(const SharedSizes&) = delete;
  SharedSizes& operator=(const SharedSizes&) = delete;

  void Add(const char* name) {
    names_.append(name, std::strlen(name) + 1);
    if (++count_ == batch_) Hand();
  }

  // Adds every size of the folder's files that were added to tally, and tells it what could not
  // be read: the last batch is read here.
  void Finish(Tally& tally) {
    bytes_ += SizesOf(fd_, names_, listen_ ? &unread_ : nullptr);
    names_.clear();
    count_ = 0;
    Wait();
    tally.totals.bytes += bytes_;
    for (const auto& [name, error] : unread_) tally.CannotRead(name, error);
    if (!state_) return;
    tally.totals.bytes += state_->bytes;
    for (const auto& [name, error] : state_->unread) tally.CannotRead(name, error);
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable done;
    int pending = 0;          // mutex: batches handed out and not yet read
    std::uint64_t bytes = 0;  // mutex: their sizes
    Unread unread;            // mutex: what they could not read
  };

  void Hand() {
    auto names = std::make_shared<const std::string>(std::move(names_));
    names_.clear();
    count_ = 0;
    // Made by the first full batch: most folders never fill one.
    if (!state_) state_ = std::make_shared<State>();
    std::function<void()> run = [state = state_, fd = fd_, names, listen = listen_] {
      Unread unread;
      const std::uint64_t bytes = SizesOf(fd, *names, listen ? &unread : nullptr);
      const std::lock_guard lock(state->mutex);
      state->bytes += bytes;
      state->unread.insert(state->unread.end(), unread.begin(), unread.end());
      if (--state->pending == 0) state->done.notify_all();
    };
    {
      const std::lock_guard lock(state_->mutex);
      ++state_->pending;
    }
    if (helpers_.TryRun(run)) return;
    {
      const std::lock_guard lock(state_->mutex);
      --state_->pending;
    }
    bytes_ += SizesOf(fd_, *names, listen_ ? &unread_ : nullptr);
  }

  void Wait() {
    if (!state_) return;
    std::unique_lock lock(state_->mutex);
    state_->done.wait(lock, [this] { return state_->pending == 0; });
  }

  const int fd_;
  WalkHelpers& helpers_;
  const bool listen_;             // what cannot be read is gathered for the tally
  const std::size_t batch_;       // names a batch
  std::shared_ptr<State> state_;  // shared with the batches handed out; none before the first
  std::string names_;             // the batch being gathered
  std::size_t count_ = 0;
  std::uint64_t bytes_ = 0;  // read by the walker itself
  Unread unread_;            // what the walker itself could not read
};

}  // namespace

int (*g_openSameMount)(int dirfd, const char* name, int flags) = OpenSameMount;
ssize_t (*g_readEntries)(int fd, void* buffer, std::size_t bytes) = getdents64;

namespace {

// Adds every entry of the open folder fd to tally; with sharedSizes, the sizes of its plain files
// are left to it.
Listed ListEntries(int fd, char* buffer, Tally& tally, SharedSizes* sharedSizes) {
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
      if (sizes && !sized && sharedSizes) {
        sharedSizes->Add(name);
        tally.File(0);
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

}  // namespace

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
  const int fd = files::OpenHostFolder(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Checked here once, every folder below is checked only where the walk leaves a file system:
  // a walk that starts inside proc would otherwise follow its links (root, cwd, fd/N) to whole
  // trees again and again.
  if (fd >= 0 && IsPseudo(fd)) {
    close(fd);
    errno = 0;  // passed over on purpose: no failure to report
    return kNoHandle;
  }
  return fd;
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
  if (!state_->buffer) state_->buffer = std::make_unique_for_overwrite<char[]>(kListBytes);
  const int fd = static_cast<int>(folder);
  if (!tally.sizes || !tally.helpers) return ListEntries(fd, state_->buffer.get(), tally, nullptr);
  SharedSizes sizes(fd, *tally.helpers, tally.unread != nullptr);
  const Listed listed = ListEntries(fd, state_->buffer.get(), tally, &sizes);
  sizes.Finish(tally);
  return listed;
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
