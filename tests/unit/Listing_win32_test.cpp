// The Win32 listing on systems before Windows 7, which refuse the basic information level with
// large fetch: played through the listing's seam.
#include "platform/win32/Listing_win32.h"

#include <gtest/gtest.h>

#include <vector>

#include "fixtures/TempDir.h"
#include "platform/Walk.h"

namespace pelmora::test {
namespace {

namespace listing = folders::listing;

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

}  // namespace
}  // namespace pelmora::test
