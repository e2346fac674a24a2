// Whole-file reads.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Files.h"

namespace pelmora::files {
namespace {

// strerror_r comes in two shapes (GNU returns the text, XSI fills the buffer).
[[maybe_unused]] const char* PickText(int, const char* buffer) {
  return buffer;
}
[[maybe_unused]] const char* PickText(const char* text, const char*) {
  return text;
}

std::string ErrorText(int error) {
  char buffer[256] = {};
  return PickText(strerror_r(error, buffer, sizeof buffer), buffer);
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error) {
  // POSIX has no share modes: a file that another program holds open for writing cannot be told
  // apart here and is read as it stands.
  const std::string host = HostPath(path);
  const int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = ErrorText(errno);
    return false;
  }
  bytes.clear();
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) bytes.reserve(static_cast<size_t>(st.st_size));
  std::uint8_t buffer[65536];
  while (true) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      bytes.insert(bytes.end(), buffer, buffer + n);
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      error = ErrorText(errno);
      close(fd);
      bytes.clear();
      return false;
    }
  }
  close(fd);
  return true;
}

}  // namespace pelmora::files
