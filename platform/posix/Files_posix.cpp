// Whole-file reads.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/Files.h"
#include "platform/posix/ErrorText_posix.h"
#include "platform/posix/HostPath_posix.h"

namespace pelmora::files {
namespace {

using posix::ErrorText;

// Why a file of this status is not read whole, or 0 when it is.
int NotWholeReadable(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (!S_ISREG(st.st_mode)) return EINVAL;
  if (static_cast<std::uint64_t>(st.st_size) > kMaxWholeFile) return EFBIG;
  return 0;
}

// Follows symbolic links to the file that a write must change.
std::string LinkTarget(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    std::string link(static_cast<size_t>(st.st_size) + 256, '\0');
    const ssize_t n = readlink(path.c_str(), link.data(), link.size());
    if (n <= 0) break;
    link.resize(static_cast<size_t>(n));
    if (link[0] == '/') {
      path = link;
    } else {
      const size_t slash = path.rfind('/');
      path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + link;
    }
  }
  return path;
}

bool WriteAllAt(int fd, const std::uint8_t* data, size_t size, off_t at) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = pwrite(fd, data + done, size - done, at + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool ReadAllAt(int fd, std::uint8_t* data, size_t size, off_t at) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = pread(fd, data + done, size - done, at + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Writes a file in place, for a folder that takes no new file. The old bytes are overwritten only
// once the new ones are known to fit: the space is reserved first, and a longer content writes its
// tail beyond the old end before anything else, so that a full disk fails while cutting that tail
// off again restores the old file. A write that fails after that puts the old bytes back as far as
// the system lets it.
bool WriteInPlace(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<std::uint64_t>(st.st_size) > kMaxWholeFile) {
    close(fd);
    return false;
  }
  std::vector<std::uint8_t> old(static_cast<size_t>(st.st_size));
  const off_t oldSize = st.st_size;
  const off_t newSize = static_cast<off_t>(bytes.size());
  bool ok = ReadAllAt(fd, old.data(), old.size(), 0);
  if (ok && newSize > oldSize) {
    // Not every file system can reserve space; the tail write then meets a full disk instead.
    ok = fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, newSize) == 0 || errno == EOPNOTSUPP ||
         errno == ENOSYS;
    ok = ok && WriteAllAt(fd, bytes.data() + oldSize, bytes.size() - old.size(), oldSize) &&
         fsync(fd) == 0;
    // Gives back the reserved space and the tail; the old bytes are untouched so far.
    if (!ok) {
      [[maybe_unused]] const int ignored = ftruncate(fd, oldSize);
    }
  }
  if (ok) {
    ok = WriteAllAt(fd, bytes.data(), std::min(old.size(), bytes.size()), 0) &&
         ftruncate(fd, newSize) == 0 && fsync(fd) == 0;
    if (!ok) {
      WriteAllAt(fd, old.data(), old.size(), 0);
      [[maybe_unused]] const int ignored = ftruncate(fd, oldSize);
      fsync(fd);
    }
  }
  return close(fd) == 0 && ok;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error) {
  // POSIX has no share modes: a file that another program holds open for writing cannot be told
  // apart here and is read as it stands.
  bytes.clear();
  // The kind is checked before the open too, so that no device is ever opened; O_NONBLOCK keeps
  // the open from waiting for a FIFO's writer should one be put in the file's place meanwhile.
  std::string host;
  struct stat st {};
  if (const int failure = StatHostPath(path, true, host, st); failure != 0) {
    error = ErrorText(failure);
    return false;
  }
  if (const int refused = NotWholeReadable(st)) {
    error = ErrorText(refused);
    return false;
  }
  const int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    error = ErrorText(errno);
    return false;
  }
  int failure = fstat(fd, &st) == 0 ? NotWholeReadable(st) : errno;
  if (failure == 0) {
    bytes.reserve(static_cast<size_t>(st.st_size));
    std::uint8_t buffer[65536];
    while (true) {
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n > 0) {
        // The file may grow while it is read: the bound holds for what is read, not only the size.
        if (bytes.size() + static_cast<size_t>(n) > kMaxWholeFile) {
          failure = EFBIG;
          break;
        }
        bytes.insert(bytes.end(), buffer, buffer + n);
        // A short read of a regular file that brought all fstat told of ends it: no read for 0.
        if (static_cast<size_t>(n) < sizeof buffer &&
            bytes.size() >= static_cast<size_t>(st.st_size))
          break;
      } else if (n == 0) {
        break;
      } else if (errno != EINTR) {
        failure = errno;
        break;
      }
    }
  }
  close(fd);
  if (failure != 0) {
    bytes.clear();
    error = ErrorText(failure);
    return false;
  }
  return true;
}

bool ReplaceFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  const std::string target = LinkTarget(HostPath(path));
  struct stat st {};
  const bool exists = stat(target.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return false;
  if (exists &&
      (!S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0 || access(target.c_str(), W_OK) != 0)) {
    // The reason LastFailureText gives; access() has set it for the last case.
    if (S_ISDIR(st.st_mode)) {
      errno = EISDIR;
    } else if (!S_ISREG(st.st_mode)) {
      errno = EINVAL;
    } else if ((st.st_mode & 0222) == 0) {
      errno = EACCES;
    }
    return false;
  }
  static std::atomic<unsigned> counter{0};
  const size_t slash = target.rfind('/');
  const std::string folder =
      slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  const mode_t mode = exists ? (st.st_mode & 07777) : 0666;
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = folder + "." + name + "." + std::to_string(getpid()) + "-" + std::to_string(counter++) +
           ".tmp";
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    const bool noNewFile = errno == EACCES || errno == EPERM;
    return exists && noNewFile && WriteInPlace(target, bytes);
  }
  bool ok = WriteAllAt(fd, bytes.data(), bytes.size(), 0);
  if (ok && exists) {
    // Owner first: a change of owner may clear set-id bits that the mode then restores.
    [[maybe_unused]] const int ignored = fchown(fd, st.st_uid, st.st_gid);
    ok = fchmod(fd, mode) == 0;
  }
  ok = ok && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  ok = ok && rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    unlink(temp.c_str());
    return false;
  }
  // The rename itself reaches the disk with the folder; a failure here loses nothing written.
  if (const int dir =
          open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

std::string LastFailureText() {
  return posix::ErrorText(errno);
}

bool Exists(const std::string& path) {
  std::string host;
  struct stat st {};
  return StatHostPath(path, true, host, st) == 0;
}

bool CreateFolders(const std::string& path) {
  const std::string host = HostPath(path);
  struct stat st {};
  if (stat(host.c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode)) errno = ENOTDIR;
    return S_ISDIR(st.st_mode);
  }
  const size_t slash = host.find_last_not_of('/') == std::string::npos
                           ? std::string::npos
                           : host.rfind('/', host.find_last_not_of('/'));
  if (slash != std::string::npos && slash > 0 && !CreateFolders(host.substr(0, slash))) {
    return false;
  }
  return mkdir(host.c_str(), 0700) == 0 || errno == EEXIST;
}

}  // namespace pelmora::files
