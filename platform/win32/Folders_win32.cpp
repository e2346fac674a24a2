// Folder facts and tree walks on Windows: the listing (FindFirstFileExW, basic information, large
// fetch) gives each entry's attributes and size, so no entry is opened or asked about on its own.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/Folders.h"
#include "platform/Text.h"
#include "platform/win32/SystemText_win32.h"

namespace pelmora::folders {

namespace {

std::wstring Wide(const std::string& s) {
  const std::u16string u = text::ToUtf16(s);
  return std::wstring(u.begin(), u.end());
}

bool IsSeparator(wchar_t c) {
  return c == L'\\' || c == L'/';
}

// The identity of the folder a path leads to, links followed. False when it cannot be opened.
bool Identity(const std::wstring& path, DWORD& volume, ULONGLONG& id) {
  const HANDLE h =
      CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool ok = GetFileInformationByHandle(h, &info) != 0;
  CloseHandle(h);
  if (!ok) return false;
  volume = info.dwVolumeSerialNumber;
  id = (static_cast<ULONGLONG>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

}  // namespace

PathKind Probe(const std::string& path) {
  const std::wstring w = Wide(path);
  const DWORD attributes = GetFileAttributesW(w.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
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
    DWORD volume;
    ULONGLONG id;
    if (!Identity(w, volume, id)) return PathKind::kMissing;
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
      if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
        absolute = path;
        return true;
      }
      error = win32::SystemErrorText(code);
      return false;
    }
    if (n < buffer.size()) {
      absolute = text::FromUtf16(std::u16string_view(
          reinterpret_cast<const char16_t*>(buffer.data()), static_cast<std::size_t>(n)));
      return true;
    }
    buffer.resize(n);
  }
}

namespace {

class Walker {
 public:
  explicit Walker(Measure what) : what_(what) {}

  bool Run(const std::wstring& root) {
    path_ = root;
    if (!List()) return false;
    Push();
    while (!frames_.empty()) {
      Frame& top = frames_.back();
      if (top.next == top.end) {
        children_.resize(top.begin);
        names_.resize(top.names);
        frames_.pop_back();
        continue;
      }
      const Child child = children_[top.next++];
      path_.resize(top.length);
      if (!path_.empty() && !IsSeparator(path_.back())) path_ += L'\\';
      path_ += names_.c_str() + child.name;
      if (child.link) {
        // Only a link can lead back up: a folder already on the way down is not entered again.
        DWORD volume;
        ULONGLONG id;
        if (!Identity(path_, volume, id) || OnPath(volume, id)) continue;
        if (List() && Push()) {
          frames_.back().known = true;
          frames_.back().volume = volume;
          frames_.back().id = id;
        }
        continue;
      }
      if (List()) Push();
    }
    return true;
  }

  std::uint64_t total() const { return total_; }

 private:
  struct Child {
    std::size_t name;  // offset of its NUL-terminated name in names_
    bool link;         // a reparse point with the folder attribute
  };
  struct Frame {
    std::size_t length;  // its path is path_'s first `length` characters
    std::size_t next;    // its subfolders are children_[next, end)
    std::size_t end;
    std::size_t begin;   // children_ size before its subfolders were added
    std::size_t names;   // names_ size before its subfolders were added
    bool known = false;  // volume/id are set (worked out only when a link needs them)
    DWORD volume = 0;
    ULONGLONG id = 0;
  };

  // Lists the folder at path_, adding up its entries and queueing its subfolders. False when it
  // cannot be listed.
  bool List() {
    listedFrom_ = children_.size();
    namesFrom_ = names_.size();
    const std::size_t length = path_.size();
    if (!path_.empty() && !IsSeparator(path_.back())) path_ += L'\\';
    path_ += L"*.*";
    WIN32_FIND_DATAW data;
    const HANDLE h = FindFirstFileExW(path_.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                      nullptr, FIND_FIRST_EX_LARGE_FETCH);
    path_.resize(length);
    if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
      const wchar_t* name = data.cFileName;
      if (name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0))) continue;
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        if (what_ == Measure::kFolders) ++total_;
        children_.push_back(
            {names_.size(), (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0});
        names_.append(name);
        names_.push_back(L'\0');
      } else if (what_ == Measure::kFiles) {
        ++total_;
      } else if (what_ == Measure::kBytes) {
        total_ += (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
      }
    } while (FindNextFileW(h, &data));
    FindClose(h);
    return true;
  }

  // Keeps the folder just listed on the way down when it has subfolders.
  bool Push() {
    if (listedFrom_ == children_.size()) return false;
    frames_.push_back({path_.size(), listedFrom_, children_.size(), listedFrom_, namesFrom_});
    return true;
  }

  bool OnPath(DWORD volume, ULONGLONG id) {
    for (Frame& f : frames_) {
      if (!f.known) {
        f.known = Identity(path_.substr(0, f.length), f.volume, f.id);
        if (!f.known) {
          f.known = true;  // cannot be told: never matches
          f.volume = 0;
          f.id = ~0ULL;
        }
      }
      if (f.volume == volume && f.id == id) return true;
    }
    return false;
  }

  const Measure what_;
  std::uint64_t total_ = 0;
  std::wstring path_;  // the folder being listed or entered
  std::vector<Frame> frames_;
  std::vector<Child> children_;
  std::wstring names_;
  std::size_t listedFrom_ = 0;
  std::size_t namesFrom_ = 0;
};

}  // namespace

bool Walk(const std::string& path, Measure what, std::uint64_t& total, WalkHelpers*) {
  Walker walker(what);
  const bool listed = walker.Run(Wide(path));
  total = walker.total();
  return listed;
}

}  // namespace pelmora::folders
