// Folder listing on Windows: FindFirstFileExW (basic information, large fetch) gives each entry's
// attributes and size, so no entry is opened or asked about on its own. An open folder is only its
// path: a Handle is the length of that path in the lister's path buffer.
#include "platform/win32/Listing_win32.h"

#include <cstring>

#include "platform/Text.h"
#include "platform/win32/Wide_win32.h"

namespace pelmora::folders::listing {

using win32::Wide;

namespace {

bool IsSeparator(wchar_t c) {
  return c == L'\\' || c == L'/';
}

}  // namespace

FindFirst g_findFirst = FindFirstFileExW;
std::atomic<bool> g_standardLevel{false};

bool FolderIdentity(const std::wstring& path, Identity& identity) {
  const HANDLE h =
      CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool ok = GetFileInformationByHandle(h, &info) != 0;
  CloseHandle(h);
  if (!ok) return false;
  identity = {info.dwVolumeSerialNumber,
              (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  return true;
}

struct Lister::State {
  std::wstring path;  // the folder opened last; every handle given out is a prefix of it
};

Lister::Lister() : state_(std::make_unique<State>()) {}
Lister::~Lister() = default;

bool Lister::HoldsDescriptors() {
  return false;
}

Handle Lister::OpenStart(const std::string& path) {
  state_->path = Wide(path);
  return static_cast<Handle>(state_->path.size());
}

Handle Lister::Open(Handle parent, std::string_view name, bool) {
  std::wstring& path = state_->path;
  path.resize(static_cast<std::size_t>(parent));
  if (!path.empty() && !IsSeparator(path.back())) path += L'\\';
  const std::size_t at = path.size();
  const std::size_t units = name.size() / sizeof(wchar_t) - 1;  // without the terminator
  path.resize(at + units);
  std::memcpy(path.data() + at, name.data(), units * sizeof(wchar_t));
  return static_cast<Handle>(path.size());
}

bool Lister::List(Handle folder, Tally& tally) {
  std::wstring& path = state_->path;
  path.resize(static_cast<std::size_t>(folder));
  if (!path.empty() && !IsSeparator(path.back())) path += L'\\';
  path += L"*.*";
  WIN32_FIND_DATAW data;
  HANDLE h = INVALID_HANDLE_VALUE;
  if (!g_standardLevel.load(std::memory_order_relaxed)) {
    h = g_findFirst(path.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                    FIND_FIRST_EX_LARGE_FETCH);
    if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_INVALID_PARAMETER)
      g_standardLevel.store(true, std::memory_order_relaxed);
  }
  if (g_standardLevel.load(std::memory_order_relaxed) && h == INVALID_HANDLE_VALUE)
    h = g_findFirst(path.c_str(), FindExInfoStandard, &data, FindExSearchNameMatch, nullptr, 0);
  path.resize(static_cast<std::size_t>(folder));
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return true;
    tally.CannotRead({}, static_cast<int>(error));
    return false;
  }
  do {
    const wchar_t* name = data.cFileName;
    if (name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0))) continue;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      tally.Folder(name, (std::wcslen(name) + 1) * sizeof(wchar_t),
                   (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0, nullptr);
    } else {
      tally.File((static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
    }
  } while (FindNextFileW(h, &data));
  FindClose(h);
  return true;
}

bool Lister::Identify(Handle folder, Identity& identity) {
  return FolderIdentity(state_->path.substr(0, static_cast<std::size_t>(folder)), identity);
}

void Lister::Close(Handle) {}

std::unique_ptr<Lister> Lister::Split(Handle& folder) {
  auto split = std::make_unique<Lister>();
  split->state_->path = state_->path.substr(0, static_cast<std::size_t>(folder));
  return split;
}

void Lister::Rejoin(Lister& split, Handle& folder) {
  state_->path = split.state_->path;
  folder = static_cast<Handle>(state_->path.size());
}

}  // namespace pelmora::folders::listing
