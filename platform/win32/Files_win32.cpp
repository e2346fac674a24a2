#include <windows.h>

#include "platform/Files.h"
#include "platform/Text.h"

namespace pelmora::files {
namespace {

// The system's text for an error code, without the line break it ends with.
std::string SystemErrorText(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::u16string message;
  if (n > 0 && buffer != nullptr) {
    message.assign(reinterpret_cast<const char16_t*>(buffer), n);
    while (!message.empty() && (message.back() == u'\r' || message.back() == u'\n')) {
      message.pop_back();
    }
  }
  LocalFree(buffer);
  if (message.empty()) return "System error " + std::to_string(code);
  return text::FromUtf16(message);
}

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
    error = SystemErrorText(GetLastError());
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
      error = SystemErrorText(GetLastError());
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
