// Path facts on Windows. The walk lies in Walk.cpp over Listing_win32.cpp.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/Folders.h"
#include "platform/Text.h"
#include "platform/win32/Listing_win32.h"
#include "platform/win32/SystemText_win32.h"
#include "platform/win32/Wide_win32.h"

namespace pelmora::folders {

using win32::Wide;

PathKind Probe(const std::string& path) {
  const std::wstring w = Wide(path);
  const DWORD attributes = GetFileAttributesW(w.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    // With these codes nothing can be reached under the path, a drive without a medium included.
    // Other errors, such as denied access, leave open whether something is there, hence kUnknown.
    switch (GetLastError()) {
      case ERROR_FILE_NOT_FOUND:
      case ERROR_PATH_NOT_FOUND:
      case ERROR_INVALID_NAME:
      case ERROR_INVALID_DRIVE:
      case ERROR_BAD_NETPATH:
      case ERROR_BAD_NET_NAME:
      case ERROR_BAD_PATHNAME:
      case ERROR_FILENAME_EXCED_RANGE:
      case ERROR_NOT_READY:
      case ERROR_DIRECTORY:
        return PathKind::kMissing;
      default:
        return PathKind::kUnknown;
    }
  }
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return PathKind::kFile;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    // A folder link counts only when its target can be opened.
    listing::Identity identity;
    if (!listing::FolderIdentity(w, identity)) return PathKind::kMissing;
  }
  return PathKind::kFolder;
}

bool AbsolutePath(const std::string& path, std::string& absolute, std::string& error) {
  const std::wstring w = Wide(path);
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n =
        GetFullPathNameW(w.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    if (n == 0) {
      const DWORD code = GetLastError();
      // A path reported as not found is handed back as given and counts as success; only other
      // codes fill in error.
      if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
        absolute = path;
        return true;
      }
      error = win32::SystemErrorText(code);
      return false;
    }
    // On success n leaves out the terminating NUL; when the buffer is too small, n is the size
    // needed with it. A full path of 300 units thus returns 301 for the first buffer of 260, and
    // 300 once the buffer has grown to 301.
    if (n < buffer.size()) {
      absolute = text::FromUtf16(std::u16string_view(
          reinterpret_cast<const char16_t*>(buffer.data()), static_cast<std::size_t>(n)));
      return true;
    }
    buffer.resize(n);
  }
}

}  // namespace pelmora::folders
