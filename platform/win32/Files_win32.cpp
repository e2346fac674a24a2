/*
 * Reads whole files, replaces a file's content through a temporary file, and creates folders, all
 * with Win32 calls on paths converted to UTF-16. ReadWholeFile hands back its own error text. The
 * other operations report only true or false, and LastFailureText describes the calling thread's
 * last error, so it has to be asked before another system call changes that value.
 */
#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/Files.h"
#include "platform/Text.h"
#include "platform/win32/SystemText_win32.h"
#include "platform/win32/Wide_win32.h"

namespace pelmora::files {

using win32::W;
namespace {

class HandleGuard {
 public:
  explicit HandleGuard(HANDLE h) : h_(h) {}
  ~HandleGuard() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  // Copying is deleted because a second guard would close the same handle again.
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
  // Only spares regrowth: with no size known, the loop below still reads everything.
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

bool ReplaceFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  const std::u16string wide = text::ToUtf16(path);
  const DWORD attributes = GetFileAttributesW(W(wide));
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (exists && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
    // The attribute query succeeded, so the reason for this refusal has to be set by hand for
    // LastFailureText.
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  // A new file beside the old one, flushed, then moved over it.
  const size_t slash = wide.find_last_of(u"\\/");
  // Staying in the target's folder keeps the move on one volume, as MoveFileExW is not allowed to
  // copy here. For "C:\a\b.ini" this is "C:\a\".
  const std::u16string folder =
      slash == std::u16string::npos ? std::u16string() : wide.substr(0, slash + 1);
  std::u16string temp;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (unsigned attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
    temp = folder + text::ToUtf16("~pelmora-" + std::to_string(GetCurrentProcessId()) + "-" +
                                  std::to_string(GetTickCount() + attempt) + ".tmp");
    file =
        CreateFileW(W(temp), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    // A name already taken leads to the next number; another error would not go away with a new
    // name, so it ends the loop.
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  for (size_t done = 0; ok && done < bytes.size();) {
    DWORD wrote = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
    ok = WriteFile(file, bytes.data() + done, chunk, &wrote, nullptr) && wrote == chunk;
    done += wrote;
  }
  // Flush and close stand before "&& ok" so that they run even after a failed write: the file was
  // opened without sharing and must be closed before it can be moved or deleted.
  ok = FlushFileBuffers(file) && ok;
  ok = CloseHandle(file) && ok;
  ok = ok && MoveFileExW(W(temp), W(wide), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!ok) DeleteFileW(W(temp));
  return ok;
}

std::string LastFailureText() {
  return win32::SystemErrorText(GetLastError());
}

bool Exists(const std::string& path) {
  return GetFileAttributesW(W(text::ToUtf16(path))) != INVALID_FILE_ATTRIBUTES;
}

bool CreateFolders(const std::string& path) {
  const std::u16string wide = text::ToUtf16(path);
  const DWORD attributes = GetFileAttributesW(W(wide));
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) SetLastError(ERROR_DIRECTORY);
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  }
  // For "C:\a\b\" the trailing separator is skipped, giving "C:\a" as the parent to create first;
  // there the colon before the slash ends the recursion.
  const size_t end = wide.find_last_not_of(u"\\/");
  const size_t slash = end == std::u16string::npos ? end : wide.find_last_of(u"\\/", end);
  // Stops at a drive's root ("C:\"), which is never created.
  if (slash != std::u16string::npos && slash > 0 && wide[slash - 1] != u':' &&
      !CreateFolders(text::FromUtf16(std::u16string_view(wide).substr(0, slash)))) {
    return false;
  }
  // Another process may have created the folder since the check above; that counts as success.
  return CreateDirectoryW(W(wide), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

std::string HostPath(const std::string& path) {
  return path;
}

}  // namespace pelmora::files
