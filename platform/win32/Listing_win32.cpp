// Folder listing on Windows: FindFirstFileExW (basic information, large fetch) gives each entry's
// attributes and size, so no entry is opened or asked about on its own. An open folder is only its
// path: a Handle is the length of that path in the lister's path buffer. The start folder is made
// full once; every path below it is then handed over in the long form, built from the names the
// listings returned, so that the system takes each name as it is.
#include "platform/win32/Listing_win32.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/Text.h"
#include "platform/win32/Wide_win32.h"

namespace pelmora::folders::listing {

using win32::Wide;

namespace {

bool IsSeparator(wchar_t c) {
  return c == L'\\' || c == L'/';
}

}  // namespace

OpenFolder g_openFolder = CreateFileW;
FindFirst g_findFirst = FindFirstFileExW;
FindNext g_findNext = FindNextFileW;
std::atomic<bool> g_standardLevel{false};

bool FolderIdentity(const std::wstring& path, Identity& identity) {
  const HANDLE h =
      g_openFolder(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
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

void LongForm(std::wstring_view full, std::wstring& out) {
  const bool unc = full.size() > 2 && IsSeparator(full[0]) && IsSeparator(full[1]);
  const bool drive = full.size() > 2 && full[1] == L':' && IsSeparator(full[2]);
  if (unc && full.size() > 3 && (full[2] == L'?' || full[2] == L'.') && IsSeparator(full[3])) {
    // "\\.\" names the same as "\\?\" but has its names' ends dropped like a plain path.
    out.assign(L"\\\\?\\");
    out.append(full.substr(4));
  } else if (unc) {
    out.assign(L"\\\\?\\UNC\\");
    out.append(full.substr(2));
  } else if (drive) {
    out.assign(L"\\\\?\\");
    out.append(full);
  } else {
    out.assign(full);
  }
}

struct Lister::State {
  std::wstring path;  // the folder opened last; every handle given out is a prefix of it
  std::wstring scratch;
  std::size_t start = 0;      // the length of the start folder's full path in path
  std::wstring startPattern;  // "path\*.*" as the program names the start folder

  // The pattern that lists the open folder `folder`, whose path with "*.*" added is s. The start
  // folder's as the program names it while short: the system makes it full as GetFullPathNameW
  // made `start`, once (doing so again could drop one more dot). Everything else in the long
  // form, whatever its length: a plain path has the dots and blanks that end its names dropped,
  // so "sub." would be listed as "sub" and "x.." not at all.
  const wchar_t* ForSystem(const std::wstring& s, Handle folder) {
    if (static_cast<std::size_t>(folder) == start && startPattern.size() < kLongFrom)
      return startPattern.c_str();
    LongForm(s, scratch);
    return scratch.c_str();
  }
};

Lister::Lister() : state_(std::make_unique<State>()) {}
Lister::~Lister() = default;

bool Lister::HoldsDescriptors() {
  return false;
}

Handle Lister::OpenStart(const std::string& path) {
  // The folder that a listing of "path\*.*" lists: the pattern made full by the system's own
  // rules, which drop the dots and blanks that end a name before a separator or at the end but
  // keep a blank before "\*.*" (so "box " is not the folder "box", and "box." is "box"). The
  // paths below it are then formed from this one, name by name. Kept as given when the system
  // cannot make it full (it then fails as it stands).
  std::wstring pattern = Wide(path);
  if (!pattern.empty() && !IsSeparator(pattern.back()) && pattern.back() != L':') pattern += L'\\';
  pattern += L"*.*";
  std::wstring& full = state_->path;
  full.resize(std::max<std::size_t>(pattern.size() + 1, MAX_PATH));
  for (;;) {
    const DWORD n =
        GetFullPathNameW(pattern.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0) {
      full = pattern;
      break;
    }
    const bool fits = n < full.size();
    full.resize(n);
    if (fits) break;
  }
  if (full.ends_with(L"*.*")) full.resize(full.size() - 3);
  // The separator before the pattern goes, unless it ends a drive's root ("C:" alone names the
  // drive's current folder).
  if (full.size() > 1 && IsSeparator(full.back()) && full[full.size() - 2] != L':') full.pop_back();
  state_->start = full.size();
  state_->startPattern = std::move(pattern);
  return static_cast<Handle>(full.size());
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

Listed Lister::List(Handle folder, Tally& tally) {
  std::wstring& path = state_->path;
  path.resize(static_cast<std::size_t>(folder));
  if (!path.empty() && !IsSeparator(path.back())) path += L'\\';
  path += L"*.*";
  WIN32_FIND_DATAW data;
  HANDLE h = INVALID_HANDLE_VALUE;
  if (!g_standardLevel.load(std::memory_order_relaxed)) {
    h = g_findFirst(state_->ForSystem(path, folder), FindExInfoBasic, &data, FindExSearchNameMatch,
                    nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_INVALID_PARAMETER)
      g_standardLevel.store(true, std::memory_order_relaxed);
  }
  if (g_standardLevel.load(std::memory_order_relaxed) && h == INVALID_HANDLE_VALUE)
    h = g_findFirst(state_->ForSystem(path, folder), FindExInfoStandard, &data,
                    FindExSearchNameMatch, nullptr, 0);
  path.resize(static_cast<std::size_t>(folder));
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return Listed::kAll;
    tally.CannotRead({}, static_cast<int>(error));
    return Listed::kNone;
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
  } while (g_findNext(h, &data));
  const DWORD error = GetLastError();
  FindClose(h);
  if (error == ERROR_NO_MORE_FILES) return Listed::kAll;
  tally.CannotRead({}, static_cast<int>(error));
  return Listed::kPart;
}

bool Lister::Identify(Handle folder, Identity& identity) {
  // Always the long form, the start folder's too: the plain "box " would name "box", and a loop
  // must be cut at any depth.
  std::wstring path;
  LongForm(std::wstring_view(state_->path).substr(0, static_cast<std::size_t>(folder)), path);
  return FolderIdentity(path, identity);
}

void Lister::Close(Handle) {}

std::unique_ptr<Lister> Lister::Split(Handle& folder) {
  auto split = std::make_unique<Lister>();
  split->state_->path = state_->path.substr(0, static_cast<std::size_t>(folder));
  split->state_->start = state_->start;
  split->state_->startPattern = state_->startPattern;
  return split;
}

void Lister::Rejoin(Lister& split, Handle& folder) {
  state_->path = split.state_->path;
  folder = static_cast<Handle>(state_->path.size());
}

}  // namespace pelmora::folders::listing
