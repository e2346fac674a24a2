// The Windows open-folder request: the shell is asked for the folder class only, so a Folder.lst
// line that names a program ("..\windows\notepad") never starts it. Checked on the request itself
// and with the shell of Wine.
#include <gtest/gtest.h>
// clang-format off
#include <windows.h>  // first: the other system headers build on it
// clang-format on
#include <tlhelp32.h>

#include <chrono>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/Wide_win32.h"
#include "ui/win32/Shell_win32.h"

namespace pelmora::win32 {
namespace {

struct Request {
  ULONG mask;
  HWND owner;
  std::wstring verb, file, parameters, folder, cls;
  int show;
};
std::vector<Request> g_requests;

BOOL WINAPI Record(SHELLEXECUTEINFOW* info) {
  auto text = [](const wchar_t* s) { return s ? std::wstring(s) : L"<null>"; };
  g_requests.push_back({info->fMask, info->hwnd, text(info->lpVerb), text(info->lpFile),
                        text(info->lpParameters), text(info->lpDirectory), text(info->lpClass),
                        info->nShow});
  return TRUE;
}

TEST(OpenFolder, AsksTheShellToOpenThePathAsAFolder) {
  g_requests.clear();
  g_shellExecuteEx = Record;
  Shell shell;
  const HWND owner = reinterpret_cast<HWND>(0x1234);
  for (const char* path : {"C:\\mail\\box", "C:\\mail\\..\\windows\\notepad", "C:\\mail\\箱"})
    shell.Open(owner, path);
  g_shellExecuteEx = ShellExecuteExW;
  ASSERT_EQ(g_requests.size(), 3u);
  const wchar_t* files[] = {L"C:\\mail\\box", L"C:\\mail\\..\\windows\\notepad", L"C:\\mail\\箱"};
  for (std::size_t i = 0; i < g_requests.size(); ++i) {
    const Request& r = g_requests[i];
    EXPECT_EQ(r.mask, static_cast<ULONG>(SEE_MASK_CLASSNAME)) << i;
    EXPECT_EQ(r.cls, L"folder") << i;
    EXPECT_EQ(r.verb, L"open") << i;
    EXPECT_EQ(r.file, files[i]) << i;
    EXPECT_EQ(r.parameters, L"") << i;
    EXPECT_EQ(r.folder, L"") << i;
    EXPECT_EQ(r.show, SW_SHOWNORMAL) << i;
    EXPECT_EQ(r.owner, owner) << i;
  }
}

std::set<DWORD> Processes() {
  std::set<DWORD> ids;
  const HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL ok = Process32FirstW(snap, &entry); ok; ok = Process32NextW(snap, &entry))
    ids.insert(entry.th32ProcessID);
  CloseHandle(snap);
  return ids;
}

// The processes started since `before` that still run, by their program's name.
std::vector<std::pair<DWORD, std::wstring>> StartedSince(const std::set<DWORD>& before) {
  std::vector<std::pair<DWORD, std::wstring>> started;
  const HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL ok = Process32FirstW(snap, &entry); ok; ok = Process32NextW(snap, &entry)) {
    if (!before.count(entry.th32ProcessID))
      started.emplace_back(entry.th32ProcessID, entry.szExeFile);
  }
  CloseHandle(snap);
  return started;
}

const wchar_t kFolderOpen[] = L"Software\\Classes\\Folder\\shell\\open";
const wchar_t kSaved[] = L"Software\\PelmoraTests\\FolderOpen";

// Windows' folder class carries an open command; Wine's holds only a DDE exchange with a file
// browser it does not run, and answers with a dialog. For the test's length the folder class's
// command writes down the path it was asked to open, into `record`.
class FolderHandler {
 public:
  explicit FolderHandler(const std::wstring& record) {
    HKEY saved = nullptr, open = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, kSaved, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &saved,
                    nullptr);
    RegOpenKeyExW(HKEY_LOCAL_MACHINE, kFolderOpen, 0, KEY_ALL_ACCESS, &open);
    RegCopyTreeW(open, nullptr, saved);
    RegDeleteTreeW(open, nullptr);
    HKEY command = nullptr;
    RegCreateKeyExW(open, L"command", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &command, nullptr);
    const std::wstring line = L"C:\\windows\\system32\\cmd.exe /c echo %1>" + record;
    ok_ = RegSetValueExW(command, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(line.c_str()),
                         static_cast<DWORD>((line.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    RegCloseKey(command);
    RegCloseKey(open);
    RegCloseKey(saved);
  }
  ~FolderHandler() {
    HKEY saved = nullptr, open = nullptr;
    RegOpenKeyExW(HKEY_CURRENT_USER, kSaved, 0, KEY_ALL_ACCESS, &saved);
    RegOpenKeyExW(HKEY_LOCAL_MACHINE, kFolderOpen, 0, KEY_ALL_ACCESS, &open);
    RegDeleteTreeW(open, nullptr);
    RegCopyTreeW(saved, nullptr, open);
    RegCloseKey(open);
    RegCloseKey(saved);
    RegDeleteTreeW(HKEY_CURRENT_USER, kSaved);
  }
  FolderHandler(const FolderHandler&) = delete;
  FolderHandler& operator=(const FolderHandler&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

// The first line of a file; empty while it cannot be read.
std::wstring ReadLine(const std::wstring& path) {
  const HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return L"";
  char bytes[1024];
  DWORD n = 0;
  ReadFile(h, bytes, sizeof bytes, &n, nullptr);
  CloseHandle(h);
  std::string line(bytes, n);
  line = line.substr(0, line.find_first_of("\r\n"));
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return Wide(line);
}

// A data folder C:\<name>\ whose Folder.lst could hold "..\windows\notepad": the line joined to
// it names notepad.exe without its extension. The shell gets the folder class's request, so
// notepad never starts, whatever the path names; an existing folder still reaches the handler.
TEST(OpenFolder, ALineNamingAProgramStartsNothingUnderTheShell) {
  wchar_t windows[MAX_PATH] = {};
  GetWindowsDirectoryW(windows, MAX_PATH);
  ASSERT_NE(GetFileAttributesW((std::wstring(windows) + L"\\notepad.exe").c_str()),
            INVALID_FILE_ATTRIBUTES);
  const std::wstring drive(windows, 3);  // "C:\"
  const std::wstring data =
      drive + L"pelmora-open-" + std::to_wstring(std::random_device()()) + L"\\";
  ASSERT_TRUE(CreateDirectoryW(data.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW((data + L"box").c_str(), nullptr));
  const std::wstring record = data + L"opened.txt";
  const FolderHandler handler(record);
  ASSERT_TRUE(handler.ok());

  struct Case {
    const wchar_t* line;
    bool isFolder;
  } cases[] = {
      {L"box", true},
      {L"..\\windows\\notepad", false},
      {L"missing", false},
  };
  Shell shell;
  for (const Case& c : cases) {
    DeleteFileW(record.c_str());
    const std::set<DWORD> before = Processes();
    shell.Open(nullptr, Narrow(data + c.line));
    // The folder class's handler ends once it has written; wait for it, then look around.
    for (int waited = 0; ReadLine(record).empty() && waited < 10000; waited += 50) Sleep(50);
    Sleep(500);
    for (const auto& [id, name] : StartedSince(before)) {
      EXPECT_NE(CompareStringOrdinal(name.c_str(), -1, L"notepad.exe", -1, TRUE), CSTR_EQUAL)
          << Narrow(c.line);
      if (const HANDLE p = OpenProcess(PROCESS_TERMINATE, FALSE, id)) {
        if (CompareStringOrdinal(name.c_str(), -1, L"notepad.exe", -1, TRUE) == CSTR_EQUAL)
          TerminateProcess(p, 1);
        CloseHandle(p);
      }
    }
    if (c.isFolder) {
      EXPECT_EQ(ReadLine(record), data + c.line);
    }
  }
  DeleteFileW(record.c_str());
  RemoveDirectoryW((data + L"box").c_str());
  RemoveDirectoryW(data.c_str());
}

}  // namespace
}  // namespace pelmora::win32
