// The Win32 listing on systems that refuse what newer ones take, played through the listing's
// seam: the basic information level with large fetch (before Windows 7), and plain paths of
// MAX_PATH units or more (without the long-path policy).
#include "platform/win32/Listing_win32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "fixtures/LinkedTree.h"
#include "fixtures/TempDir.h"
#include "fixtures/WalkTotals.h"
#include "platform/Walk.h"

namespace pelmora::test {
namespace {

namespace listing = folders::listing;

// A temporary folder whose content the file library cannot remove (names ending in dots, paths
// past MAX_PATH): removed through the long form, links as links, before the TempDir goes.
class LongTempDir : public TempDir {
 public:
  ~LongTempDir() { Remove(L"\\\\?\\" + Path().wstring()); }
  LongTempDir() = default;
  LongTempDir(const LongTempDir&) = delete;
  LongTempDir& operator=(const LongTempDir&) = delete;

 private:
  static void Remove(const std::wstring& folder) {
    WIN32_FIND_DATAW data;
    const HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (h != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring entry = folder + L"\\" + name;
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
          DeleteFileW(entry.c_str());
        } else if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
          RemoveDirectoryW(entry.c_str());
        } else {
          Remove(entry);
        }
      } while (FindNextFileW(h, &data));
      FindClose(h);
    }
    RemoveDirectoryW(folder.c_str());
  }
};

struct Call {
  FINDEX_INFO_LEVELS level;
  DWORD flags;
};
std::vector<Call> g_calls;

// Refuses the basic level as Vista does; otherwise the system's own call.
HANDLE WINAPI AsVista(LPCWSTR pattern, FINDEX_INFO_LEVELS level, LPVOID data,
                      FINDEX_SEARCH_OPS search, LPVOID filter, DWORD flags) {
  g_calls.push_back({level, flags});
  if (level == FindExInfoBasic || (flags & FIND_FIRST_EX_LARGE_FETCH)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  return FindFirstFileExW(pattern, level, data, search, filter, flags);
}

class VistaListing : public testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    listing::g_standardLevel = false;
    listing::g_findFirst = AsVista;
  }
  void TearDown() override {
    listing::g_findFirst = FindFirstFileExW;
    listing::g_standardLevel = false;
  }
};

TEST_F(VistaListing, FallsBackOnceToTheStandardLevel) {
  TempDir tmp;
  fs::create_directories(tmp.Path() / "box" / "A" / "B");
  WriteBytes(tmp.Path() / "box" / "one.eml", "1");
  WriteBytes(tmp.Path() / "box" / "A" / "two.eml", "22");
  WriteBytes(tmp.Path() / "box" / "A" / "B" / "three.eml", "333");

  std::uint64_t bytes = 0, folderCount = 0;
  EXPECT_TRUE(folders::Walk(tmp / "box", folders::Measure::kBytes, bytes));
  EXPECT_EQ(bytes, 6u);
  // The first listing is refused and asked again; every later one asks the standard level.
  ASSERT_EQ(g_calls.size(), 4u);
  EXPECT_EQ(g_calls[0].level, FindExInfoBasic);
  EXPECT_EQ(g_calls[0].flags, static_cast<DWORD>(FIND_FIRST_EX_LARGE_FETCH));
  for (std::size_t i = 1; i < g_calls.size(); ++i) {
    EXPECT_EQ(g_calls[i].level, FindExInfoStandard) << i;
    EXPECT_EQ(g_calls[i].flags, 0u) << i;
  }
  // Once per process: later walks do not try the basic level again.
  EXPECT_TRUE(folders::Walk(tmp / "box", folders::Measure::kFolders, folderCount));
  EXPECT_EQ(folderCount, 2u);
  EXPECT_EQ(g_calls.size(), 7u);
  for (const Call& call : g_calls)
    EXPECT_TRUE(call.level == FindExInfoStandard || &call == &g_calls[0]);
}

// Any other refusal is the folder's own: the basic level is kept.
TEST_F(VistaListing, OtherErrorsKeepTheBasicLevel) {
  listing::g_findFirst = FindFirstFileExW;
  TempDir tmp;
  std::uint64_t total = 7;
  EXPECT_FALSE(folders::Walk(tmp / "missing", folders::Measure::kFiles, total));
  EXPECT_FALSE(listing::g_standardLevel);
}

std::vector<std::wstring> g_patterns;

// Refuses a plain pattern of MAX_PATH units or more, as Windows does without the long-path
// policy; Wine has no such limit.
HANDLE WINAPI WithPathLimit(LPCWSTR pattern, FINDEX_INFO_LEVELS level, LPVOID data,
                            FINDEX_SEARCH_OPS search, LPVOID filter, DWORD flags) {
  g_patterns.emplace_back(pattern);
  if (std::wcsncmp(pattern, L"\\\\?\\", 4) != 0 && std::wcslen(pattern) >= MAX_PATH) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  return FindFirstFileExW(pattern, level, data, search, filter, flags);
}

class LongPaths : public testing::Test {
 protected:
  void SetUp() override {
    g_patterns.clear();
    listing::g_findFirst = WithPathLimit;
  }
  void TearDown() override { listing::g_findFirst = FindFirstFileExW; }
};

std::string_view Units(const std::wstring& name) {
  return {reinterpret_cast<const char*>(name.c_str()), (name.size() + 1) * sizeof(wchar_t)};
}

// The start is made full by the system's rules first; a path that grows long is then handed
// over in the long form, a network path as "\\?\UNC\".
TEST_F(LongPaths, AChildPathOf300UnitsReachesTheSystemInLongForm) {
  TempDir tmp;
  fs::create_directories(tmp.Path() / "box");
  const std::wstring full = (tmp.Path() / "box").wstring();
  struct Case {
    std::string start;
    std::wstring expected;  // the start as the system gets it once the child is added
  } cases[] = {
      {.start = tmp / "box", .expected = L"\\\\?\\" + full},
      {.start = tmp / "box/../box/.", .expected = L"\\\\?\\" + full},
      {.start = "\\\\server\\share\\box", .expected = L"\\\\?\\UNC\\server\\share\\box"},
      {.start = "//server/share/box", .expected = L"\\\\?\\UNC\\server\\share\\box"},
  };
  for (const Case& c : cases) {
    g_patterns.clear();
    listing::Lister lister;
    const listing::Handle start = lister.OpenStart(c.start);
    // The plain child path, start + "\\" + child, is 300 units.
    const std::size_t plain = c.expected.size() - (c.expected.find(L"UNC") == 4 ? 6 : 4);
    const std::wstring child(300 - plain - 1, L'x');
    const listing::Handle deep = lister.Open(start, Units(child), false);
    listing::Tally tally(false);
    lister.List(deep, tally);
    lister.List(start, tally);
    ASSERT_EQ(g_patterns.size(), 2u) << c.start;
    EXPECT_EQ(g_patterns[0], c.expected + L"\\" + child + L"\\*.*") << c.start;
    EXPECT_EQ(g_patterns[1].rfind(L"\\\\?\\", 0), std::wstring::npos) << "short stays plain";
  }
}

// Every path below the start folder reaches the system in the long form, however short, built from
// the names the listings returned and the start folder as its listing makes it full; only the
// start folder's own listing stays as the program names it. A plain path would have the dots and
// blanks that end each name dropped.
TEST_F(LongPaths, EveryPathBelowTheStartIsLongAndKeepsItsNames) {
  TempDir tmp;
  fs::create_directories(tmp.Path() / "box");
  const std::wstring full = (tmp.Path() / "box").wstring();
  struct Case {
    std::string start;
    std::wstring below;  // the start folder as the paths below it begin
  } cases[] = {
      {.start = tmp / "box", .below = L"\\\\?\\" + full},
      {.start = tmp / "box/../box/.", .below = L"\\\\?\\" + full},
      // "box." is listed as "box", "box.." as "box."; "box " keeps its blank before the pattern.
      {.start = tmp / "box.", .below = L"\\\\?\\" + full},
      {.start = tmp / "box..", .below = L"\\\\?\\" + full + L"."},
      {.start = tmp / "box ", .below = L"\\\\?\\" + full + L" "},
      {.start = "\\\\server\\share\\box", .below = L"\\\\?\\UNC\\server\\share\\box"},
      {.start = "\\\\.\\" + tmp / "box", .below = L"\\\\?\\" + full},
      {.start = "//server/share/box.", .below = L"\\\\?\\UNC\\server\\share\\box"},
  };
  for (const Case& c : cases) {
    g_patterns.clear();
    listing::Lister lister;
    const listing::Handle start = lister.OpenStart(c.start);
    const listing::Handle dot = lister.Open(start, Units(L"sub."), false);
    const listing::Handle deeper = lister.Open(dot, Units(L"x.. "), false);
    listing::Tally tally(false);
    lister.List(deeper, tally);
    lister.List(start, tally);
    const listing::Handle blank = lister.Open(start, Units(L"pad "), false);
    lister.List(blank, tally);
    ASSERT_EQ(g_patterns.size(), 3u) << c.start;
    EXPECT_EQ(g_patterns[0], c.below + L"\\sub.\\x.. \\*.*") << c.start;
    EXPECT_EQ(g_patterns[1], fs::path(c.start).wstring() + L"\\*.*") << c.start;
    EXPECT_EQ(g_patterns[2], c.below + L"\\pad \\*.*") << c.start;
  }
}

// Folders whose names end in dots or blanks are each their own folder, at every depth.
TEST(ListingNames, FoldersEndingInDotsOrBlanksAreCountedAsThemselves) {
  LongTempDir tmp;
  const std::wstring box = L"\\\\?\\" + (tmp.Path() / "box").wstring();
  const auto folder = [&](const std::wstring& name) {
    return CreateDirectoryW((box + name).c_str(), nullptr) != 0;
  };
  const auto files = [&](const std::wstring& in, int n) {
    for (int i = 0; i < n; ++i) {
      const std::wstring file = box + in + L"\\" + std::to_wstring(i) + L".eml";
      const HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
      if (h == INVALID_HANDLE_VALUE) return false;
      DWORD written = 0;
      WriteFile(h, "ab", 2, &written, nullptr);
      CloseHandle(h);
    }
    return true;
  };
  ASSERT_TRUE(folder(L""));
  // (folder, files in it): "sub." beside "sub", "x.." beside nothing, two levels of them.
  const std::pair<std::wstring, int> tree[] = {
      {L"\\sub.", 3},      {L"\\sub", 1},      {L"\\pad ", 2},       {L"\\x..", 4},
      {L"\\sub.\\in.", 5}, {L"\\sub.\\in", 6}, {L"\\pad \\a b ", 7},
  };
  for (const auto& [name, n] : tree) {
    ASSERT_TRUE(folder(name)) << Utf8(fs::path(name));
    ASSERT_TRUE(files(name, n)) << Utf8(fs::path(name));
  }

  Totals totals{};
  EXPECT_TRUE(folders::Walk(tmp / "box", true, totals));
  EXPECT_EQ(totals, (Totals{7, 28, 56}));
}

// Sixty levels below the mailbox folder, the deepest 1 273 units long, all counted.
TEST_F(LongPaths, ADeepTreeIsCountedWhole) {
  LongTempDir tmp;
  const unsigned levels = 60;
  std::wstring at = (tmp.Path() / "box").wstring();
  ASSERT_TRUE(CreateDirectoryW(at.c_str(), nullptr));
  const std::size_t step = 20;  // "\\" and a name of 19
  ASSERT_LT(at.size() + levels * step, 1273u + step);
  for (unsigned i = 0; i < levels; ++i) {
    const std::size_t name = i + 1 < levels ? step - 1 : 1273 - at.size() - 1;
    at += L'\\';
    at += std::wstring(name - 2, L'd') + std::to_wstring(i % 10) + L"x";
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + at).c_str(), nullptr)) << i;
  }
  ASSERT_EQ(at.size(), 1273u);
  const HANDLE mail = CreateFileW((L"\\\\?\\" + at + L"\\mail.eml").c_str(), GENERIC_WRITE, 0,
                                  nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(mail, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(mail, "12345", 5, &written, nullptr);
  CloseHandle(mail);

  Totals totals{};
  EXPECT_TRUE(folders::Walk(tmp / "box", true, totals));
  EXPECT_EQ(totals, (Totals{levels, 1, 5}));
}

std::vector<std::wstring> g_opened;

// Opens a folder as Windows does without the long-path policy: a plain path of MAX_PATH units or
// more is not found.
HANDLE WINAPI OpenWithPathLimit(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa,
                                DWORD disposition, DWORD flags, HANDLE model) {
  g_opened.emplace_back(path);
  if (std::wcsncmp(path, L"\\\\?\\", 4) != 0 && std::wcslen(path) >= MAX_PATH) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  return CreateFileW(path, access, share, sa, disposition, flags, model);
}

// Links more than 300 units down, one back to the mailbox folder and one across: their identities
// are asked in the long form, so the loop is cut there as it is near the top, and the other link
// is entered (a link whose identity cannot be told is not).
TEST_F(LongPaths, ALinkLoopPastThreeHundredUnitsIsCut) {
  g_opened.clear();
  listing::g_openFolder = OpenWithPathLimit;
  LongTempDir tmp;
  const unsigned levels = 16;
  std::wstring at = (tmp.Path() / "box").wstring();
  ASSERT_TRUE(CreateDirectoryW(at.c_str(), nullptr));
  for (unsigned i = 0; i < levels; ++i) {
    at += L"\\" + std::wstring(24, L'd') + std::to_wstring(i % 10);
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + at).c_str(), nullptr)) << i;
  }
  ASSERT_GT(at.size() + std::size("\\home") - 1, 300u);
  const HANDLE mail = CreateFileW((L"\\\\?\\" + at + L"\\mail.eml").c_str(), GENERIC_WRITE, 0,
                                  nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(mail, INVALID_HANDLE_VALUE);
  CloseHandle(mail);
  {
    // Beside it a link across to a folder off the way down, which is entered.
    fs::create_directories(tmp.Path() / "other");
    WriteBytes(tmp.Path() / "other" / "a.eml", "1");
    WriteBytes(tmp.Path() / "other" / "b.eml", "2");
    FolderLinks links;
    links.Make(tmp.Path() / "box", fs::path(at) / "home");
    links.Make(tmp.Path() / "other", fs::path(at) / "across");

    Totals totals{};
    EXPECT_TRUE(folders::Walk(tmp / "box", true, totals));
    EXPECT_EQ(totals, (Totals{levels + 2, 3, 2})) << "home counted, not entered; across entered";
    const bool longForm = std::any_of(g_opened.begin(), g_opened.end(), [&](const auto& p) {
      return p == L"\\\\?\\" + at + L"\\home";
    });
    EXPECT_TRUE(longForm) << "the link's identity asked in the long form";
  }
  listing::g_openFolder = CreateFileW;
}

}  // namespace
}  // namespace pelmora::test
