#include <windows.h>

#include "platform/Files.h"
#include "platform/Text.h"
#include "platform/win32/SystemText_win32.h"

namespace pelmora::files {
namespace {

class HandleGuard {
 public:
  explicit HandleGuard(HANDLE h) : h_(h) {}
  ~HandleGuard() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  HandleGuard(const HandleGuard&) = delete;
  HandleGuard& operator=(const HandleGuard&) = delete;
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

}  // namespace

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error) {
  bytes.clear();
  const std::u16string wide = text::ToUtf16(path);
  // Sharing reading only: a file that another program holds open for writing cannot be opened.
  HandleGuard file(CreateFileW(reinterpret_cast<const wchar_t*>(wide.c_str()), GENERIC_READ,
                               FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                               nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) {
    error = win32::SystemErrorText(GetLastError());
    return false;
  }
  LARGE_INTEGER size{};
  if (GetFileSizeEx(file.get(), &size) && size.QuadPart > 0) {
    bytes.reserve(static_cast<size_t>(size.QuadPart));
  }
  // Read to the end rather than trusting the size: the file may change while it is read.
  std::uint8_t chunk[64 * 1024];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.get(), chunk, sizeof chunk, &got, nullptr)) {
      error = win32::SystemErrorText(GetLastError());
      bytes.clear();
      return false;
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  return true;
}

std::string HostPath(const std::string& path) {
  return path;
}

}  // namespace pelmora::files
