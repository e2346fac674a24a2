// Pelmora.exe itself, run by tests/gui/pelmora_exe_e2e.sh: the census of a data folder against an
// independent count, the Exit command, and the settings file beside the executable on the next
// start. Skipped when the script did not set it up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <utility>

#include "gui/Win32Test_win32.h"
#include "ui/Layout.h"

namespace pelmora::win32 {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// A started Pelmora.exe and its main window.
class Running {
 public:
  // The path is quoted because CreateProcessW splits an unquoted command line at its spaces. The
  // line lives in a wstring of its own since the call wants a writable buffer. started_ says
  // whether info_ holds real handles.
  explicit Running(const std::wstring& exe) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    std::wstring command = L"\"" + exe + L"\"";
    started_ = CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                              nullptr, &startup, &info_);
  }
  // A process still running here, as when a failed assertion leaves the test early, is ended with
  // code 1. The zero timeout only asks for the state and does not wait.
  ~Running() {
    if (!started_) return;
    if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(info_.hProcess, 1);
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
  }
  // A copy would close the same two handles a second time.
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

  // Waits for the visible main window; nullptr after the timeout.
  HWND Window(int timeoutMs = 20000) {
    // Looks every 50 ms, so 20000 ms allows 400 tries. The handle found is kept in window_, and
    // later calls return it without a search.
    for (int waited = 0; !window_ && waited < timeoutMs; waited += 50) {
      EnumWindows(
          [](HWND hwnd, LPARAM self) -> BOOL {
            auto* running = reinterpret_cast<Running*>(self);
            DWORD pid = 0;
            GetWindowThreadProcessId(hwnd, &pid);
            // The process id keeps out another instance's window of the same class. TRUE goes on
            // to the next window, FALSE ends the enumeration.
            if (pid != running->info_.dwProcessId || ClassName(hwnd) != L"PelmoraMain" ||
                !IsWindowVisible(hwnd)) {
              return TRUE;
            }
            running->window_ = hwnd;
            return FALSE;
          },
          reinterpret_cast<LPARAM>(this));
      if (!window_) Sleep(50);
    }
    return window_;
  }
  // Window() must have succeeded first: with a null parent FindWindowExW would search the
  // top-level windows of the desktop.
  HWND Child(const wchar_t* cls) const { return FindWindowExW(window_, nullptr, cls, nullptr); }

  // A text that the control writes into a buffer of ours: in this process's memory, since
  // the control takes the pointer as it stands.
  std::wstring ListText(int row, int column) {
    // One block holds both parts: the LVITEMW at its start and 512 characters right behind it.
    Remote remote(info_.hProcess, sizeof(LVITEMW) + 512 * sizeof(wchar_t));
    LVITEMW item{};
    item.iSubItem = column;
    item.cchTextMax = 512;
    // This address means something only in the other process, so it is computed here but not read
    // through.
    item.pszText = reinterpret_cast<wchar_t*>(remote.at + sizeof(LVITEMW));
    WriteProcessMemory(info_.hProcess, remote.at, &item, sizeof item, nullptr);
    // SendMessageW returns after the control has handled the message, so the text is complete when
    // it is read back.
    SendMessageW(Child(WC_LISTVIEWW), LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                 reinterpret_cast<LPARAM>(remote.at));
    return remote.Text(sizeof(LVITEMW), 512);
  }
  std::wstring PanelText(int panel) {
    // SB_GETTEXTW takes no buffer length, so the block is made generously large instead.
    Remote remote(info_.hProcess, 1024 * sizeof(wchar_t));
    SendMessageW(Child(STATUSCLASSNAMEW), SB_GETTEXTW, static_cast<WPARAM>(panel),
                 reinterpret_cast<LPARAM>(remote.at));
    return remote.Text(0, 1024);
  }
  int Rows() { return static_cast<int>(SendMessageW(Child(WC_LISTVIEWW), LVM_GETITEMCOUNT, 0, 0)); }

  // The exit code once the process has ended; -1 when it still runs after the timeout.
  long ExitCode(int timeoutMs = 10000) {
    if (WaitForSingleObject(info_.hProcess, static_cast<DWORD>(timeoutMs)) != WAIT_OBJECT_0)
      return -1;
    DWORD code = 0;
    GetExitCodeProcess(info_.hProcess, &code);
    return static_cast<long>(code);
  }
  bool started() const { return started_; }

 private:
  // A block of memory in the other process, owned for one scope. Fresh pages are zeroed, so a
  // message that writes nothing reads back as an empty text.
  struct Remote {
    Remote(HANDLE p, size_t size)
        : process(p),
          at(static_cast<char*>(
              VirtualAllocEx(p, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE))) {}
    // MEM_RELEASE demands a size of 0 and frees the whole reservation.
    ~Remote() { VirtualFreeEx(process, at, 0, MEM_RELEASE); }
    std::wstring Text(size_t offset, size_t chars) const {
      std::wstring text(chars, L'\0');
      ReadProcessMemory(process, at + offset, text.data(), chars * sizeof(wchar_t), nullptr);
      // Cuts at the first null; wcsnlen stops at chars even if the control wrote no terminator.
      text.resize(wcsnlen(text.c_str(), chars));
      return text;
    }
    HANDLE process;
    char* at;
  };

  PROCESS_INFORMATION info_{};
  bool started_ = false;
  HWND window_ = nullptr;
};

// One row the list must show. The counts cover the whole tree below the folder, without the folder
// itself.
struct Expected {
  std::wstring folder;
  long long folders = 0, files = 0, bytes = 0;
};

// Folder.lst's lines and, by our own walk, what lies below each mailbox folder.
std::vector<Expected> CountIndependently(const fs::path& data) {
  std::vector<Expected> rows;
  std::ifstream list(data / "Folder.lst", std::ios::binary);
  std::string line;
  while (std::getline(list, line)) {
    // Strips a UTF-8 byte order mark, which would otherwise become part of the first folder's
    // name. The binary stream also keeps the carriage returns, removed next.
    if (line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    Expected e{Wide(line)};
    // The iterator throws when a listed folder does not exist, which fails the test.
    for (const auto& entry : fs::recursive_directory_iterator(data / e.folder)) {
      if (entry.is_directory()) {
        ++e.folders;
      } else {
        ++e.files;
        e.bytes += static_cast<long long>(entry.file_size());
      }
    }
    rows.push_back(e);
  }
  return rows;
}

// Drops everything but the digits, so grouping does not matter: "1,234" gives 1234. A text without
// digits gives 0, the same as a real zero, so an empty cell has to be ruled out separately.
long long Digits(const std::wstring& text) {
  long long value = 0;
  for (wchar_t c : text) {
    if (c >= L'0' && c <= L'9') value = value * 10 + (c - L'0');
  }
  return value;
}

// The default "<missing>" tells an absent key from one with an empty value. Values longer than 63
// characters are cut.
std::wstring Setting(const std::wstring& ini, const wchar_t* section, const wchar_t* key) {
  wchar_t value[64] = {};
  GetPrivateProfileStringW(section, key, L"<missing>", value, 64, ini.c_str());
  return value;
}

TEST(PelmoraExe, ShowsTheCensusClosesThroughExitAndStartsAgainWhereItWasLeft) {
  const char* dir = std::getenv("PELMORA_E2E_DIR");
  const char* data = std::getenv("PELMORA_E2E_DATA");
  if (!dir || !data) GTEST_SKIP() << "run by tests/gui/pelmora_exe_e2e.sh";
  const std::wstring exe = DosPath(std::string(dir) + "/Pelmora.exe");
  const std::wstring ini = DosPath(std::string(dir) + "/Pelmora.ini");
  const std::wstring dataDir = DosPath(data) + L"\\";
  const std::vector<Expected> expected = CountIndependently(fs::path(dataDir));
  ASSERT_FALSE(expected.empty());
  // The settings read further down must come from this run and not from an older file.
  ASSERT_FALSE(fs::exists(fs::path(ini))) << "a first run";

  {
    Running pelmora(exe);
    ASSERT_TRUE(pelmora.started());
    ASSERT_TRUE(pelmora.Window());
    EXPECT_EQ(WindowText(pelmora.Window()), L"Pelmora");
    // True once there are as many rows as expected and each has text in column 4. Until then the
    // comparisons below could read an empty size as 0.
    auto sized = [&] {
      if (pelmora.Rows() != static_cast<int>(expected.size())) return false;
      for (int row = 0; row < pelmora.Rows(); ++row) {
        if (pelmora.ListText(row, 4).empty()) return false;
      }
      return true;
    };
    // At most 300 pauses of 100 ms; the assertion after it asks once more and reports a timeout.
    for (int waited = 0; !sized() && waited < 30000; waited += 100) Sleep(100);
    ASSERT_TRUE(sized()) << "every row with its size";
    for (int row = 0; row < static_cast<int>(expected.size()); ++row) {
      const Expected& e = expected[row];
      EXPECT_FALSE(pelmora.ListText(row, 0).empty()) << row;
      EXPECT_EQ(pelmora.ListText(row, 1), e.folder) << row;
      EXPECT_EQ(Digits(pelmora.ListText(row, 2)), e.folders) << Narrow(e.folder);
      EXPECT_EQ(Digits(pelmora.ListText(row, 3)), e.files) << Narrow(e.folder);
      EXPECT_EQ(Digits(pelmora.ListText(row, 4)), e.bytes) << Narrow(e.folder);
    }
    const std::wstring status = pelmora.PanelText(0);
    // Compares only the end of the panel's text. The min keeps the subtraction from wrapping: a
    // text of 5 characters against a path of 20 starts at 0 and simply compares unequal.
    EXPECT_EQ(status.substr(status.size() - std::min(status.size(), dataDir.size())), dataDir)
        << "panel 0 names the data folder";

    // Posted, not sent, so the test does not wait inside the program's handler while it shuts
    // down; ExitCode does the waiting, with a limit.
    PostMessageW(pelmora.Window(), WM_COMMAND, CommandId(tk::Event::kExit1Click), 0);
    EXPECT_EQ(pelmora.ExitCode(), 0);
  }
  // The key comes first and the section second, the reverse of Setting's parameters.
  const std::pair<const wchar_t*, const wchar_t*> keys[] = {
      {L"ColumnWidth0", L"ListView1"},
      {L"ColumnWidth1", L"ListView1"},
      {L"ColumnWidth2", L"ListView1"},
      {L"ColumnWidth3", L"ListView1"},
      {L"ColumnWidth4", L"ListView1"},
      {L"Top", L"Window"},
      {L"Left", L"Window"},
      {L"Width", L"Window"},
      {L"Height", L"Window"},
  };
  for (const auto& [key, section] : keys) {
    const std::wstring value = Setting(ini, section, key);
    EXPECT_NE(value, L"<missing>") << Narrow(key);
  }
  // Nothing resized the column in the first run, so the value written is its starting width.
  EXPECT_EQ(Setting(ini, L"ListView1", L"ColumnWidth0"), L"200");

  // The next start takes the widths and the rectangle from the file.
  WritePrivateProfileStringW(L"ListView1", L"ColumnWidth1", L"300", ini.c_str());
  // Four values that differ from one another, so that a mix-up between keys shows in the checks on
  // the rectangle.
  for (const auto& [key, value] :
       {std::pair{L"Left", L"40"}, {L"Top", L"30"}, {L"Width", L"600"}, {L"Height", L"400"}}) {
    WritePrivateProfileStringW(L"Window", key, value, ini.c_str());
  }
  // With all three names null the call flushes cached changes to the file, which the new process
  // is about to read.
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, ini.c_str());
  Running again(exe);
  ASSERT_TRUE(again.Window());
  // Column index 1 belongs to ColumnWidth1, the key changed above.
  EXPECT_EQ(SendMessageW(again.Child(WC_LISTVIEWW), LVM_GETCOLUMNWIDTH, 1, 0), 300);
  RECT r{};
  GetWindowRect(again.Window(), &r);
  EXPECT_EQ(r.left, 40);
  EXPECT_EQ(r.top, 30);
  // The settings hold a width and GetWindowRect gives edges: left 40 and width 600 put the right
  // edge at 640.
  EXPECT_EQ(r.right - r.left, 600);
  EXPECT_EQ(r.bottom - r.top, 400);
  // This run ends through the window's close message, where the first one used the menu command;
  // both must give exit code 0.
  PostMessageW(again.Window(), WM_CLOSE, 0, 0);
  EXPECT_EQ(again.ExitCode(), 0);
}

}  // namespace
}  // namespace pelmora::win32
