// The folder walk on both systems: links and the loops they make, trees deeper than the walk keeps
// open, and the same totals whether or not helper threads take subtrees.
#include "platform/Walk.h"

#include <gtest/gtest.h>

#include <iterator>
#include <stdexcept>
#include <vector>

#include "fixtures/LinkedTree.h"
#include "fixtures/TempDir.h"
#include "fixtures/ThreadHelpers.h"
#include "fixtures/WalkTotals.h"

namespace pelmora::test {
namespace {

using folders::Measure;

// A stop set while the walker is inside a subfolder ends the walk before it opens another: the
// hook runs before each open, so it runs no more once the signal is seen.
folders::StopSignal* stopOnThird = nullptr;
int hookCalls = 0;

void StopOnTheThirdFolder(const std::string&, const folders::StopSignal*) {
  if (++hookCalls == 3) stopOnThird->Set();
}

TEST(Walk, AStopInsideASubfolderEndsTheWalkBeforeItsNextFolder) {
  TempDir tmp;
  for (const char* sub : {"a", "b", "c"}) {
    for (const char* inner : {"x", "y", "z"})
      fs::create_directories(tmp.Path() / "box" / sub / inner);
  }
  folders::StopSignal stop;
  stopOnThird = &stop;
  hookCalls = 0;
  folders::testing::SetFolderHook(&StopOnTheThirdFolder);
  folders::Totals totals{1, 1, 1};
  // The start folder, its first subfolder, then the first folder inside that one: stopped there.
  const bool listed = folders::Walk(tmp / "box", true, totals, nullptr, &stop);
  folders::testing::SetFolderHook(nullptr);
  EXPECT_FALSE(listed);
  EXPECT_EQ(totals, folders::Totals{});
  EXPECT_EQ(hookCalls, 3);
}

// Links to folders are entered; one that leads to a folder already on the way down from the
// mailbox folder is counted, not entered, also when the way down passes to a helper in between.
TEST(Walk, LinksAreEnteredAndLoopsCountedOnce) {
  TempDir tmp;
  const fs::path box = tmp.Path() / "box";
  fs::create_directories(box / "A" / "B");
  fs::create_directories(box / "C" / "D");
  WriteBytes(box / "top.eml", "1");
  WriteBytes(box / "A" / "f.eml", "12345");
  WriteBytes(box / "A" / "B" / "g.eml", "1234567");
  WriteBytes(box / "C" / "D" / "h.eml", "12345678901");
  FolderLinks links;
  links.Make("..", box / "A" / "up");             // box
  links.Make(".", box / "A" / "self");            // A
  links.Make("../..", box / "A" / "B" / "home");  // box, two steps up
  links.Make("A", box / "L");                     // A again, by another name
  // box: A, L, C; A and L: up, self, B; B below each: home; C: D. Files: top, f and g twice, h.
  for (int threads : {0, 1, 4}) EXPECT_EQ(WalkAll(box, threads), (Totals{12, 6, 36})) << threads;
}

TEST(Walk, ALinkToAnAncestorOfTheStartIsEnteredOnceThenStops) {
  TempDir tmp;
  fs::create_directories(tmp.Path() / "data" / "box");
  WriteBytes(tmp.Path() / "data" / "top.eml", "1");
  FolderLinks links;
  links.Make("..", tmp.Path() / "data" / "box" / "parent");
  // box/parent is data: it holds top.eml and box, whose "parent" is on the way down already.
  EXPECT_EQ(WalkAll(tmp.Path() / "data" / "box"), (Totals{3, 1, 1}));
}

// Each level holds the next one and a side folder with one file (names vary, so that listings
// give either first), so the walk comes back up through levels whose folders it closed on the
// way down, and must find them again.
TEST(Walk, TreesDeeperThanTheOpenFoldersAreCountedExactly) {
  TempDir tmp;
  const unsigned depth = 40;
  fs::path at = tmp.Path() / "box";
  for (unsigned i = 0; i < depth; ++i) {
    const fs::path side = at / Numbered("s", i);
    fs::create_directories(side);
    WriteBytes(side / "f", "x");
    at /= Numbered("d", i);
  }
  fs::create_directories(at);
  WriteBytes(at / "bottom.eml", "xyz");
  for (int threads : {0, 2})
    EXPECT_EQ(WalkAll(tmp.Path() / "box", threads),
              (Totals{std::uint64_t{2} * depth, depth + 1, depth + 3}));
}

// Helpers change who walks a subtree, never what is counted.
TEST(Walk, HelpersGiveTheSerialTotalsOnALinkedTree) {
  TempDir tmp;
  FolderLinks links;
  for (unsigned seed : {1u, 2u, 3u}) {
    const fs::path box = tmp.Path() / Numbered("box", seed);
    MakeLinkedTree(box, seed, links);
    const Totals serial = WalkAll(box);
    ASSERT_GT(serial.files, 0u);
    ThreadHelpers helpers(3);
    Totals split{};
    EXPECT_TRUE(folders::Walk(Utf8(box), Measure::kFolders, split.folders, &helpers));
    EXPECT_TRUE(folders::Walk(Utf8(box), Measure::kFiles, split.files, &helpers));
    EXPECT_TRUE(folders::Walk(Utf8(box), Measure::kBytes, split.bytes, &helpers));
    EXPECT_EQ(split, serial) << seed;
    EXPECT_GT(helpers.taken(), 0) << seed;
  }
}

TEST(Walk, AStartThatCannotBeListedIsReported) {
  TempDir tmp;
  WriteBytes(tmp.Path() / "file", "x");
  ThreadHelpers helpers(2);
  for (folders::WalkHelpers* h : {static_cast<folders::WalkHelpers*>(nullptr),
                                  static_cast<folders::WalkHelpers*>(&helpers)}) {
    std::uint64_t total = 7;
    EXPECT_FALSE(folders::Walk(tmp / "missing", Measure::kFiles, total, h));
    EXPECT_EQ(total, 0u);
    total = 7;
    EXPECT_FALSE(folders::Walk(tmp / "file", Measure::kBytes, total, h));
    EXPECT_EQ(total, 0u);
  }
}

// The walk tells what opening its start folder told (on POSIX an open finds a folder or fails;
// Win32 opens by path and asks nothing yet), whatever it then counts.
TEST(Walk, TellsWhatOpeningItsStartFolderTold) {
  using folders::StartOpened;
#ifdef _WIN32
  constexpr StartOpened kFound = StartOpened::kUntold, kNotFound = StartOpened::kUntold;
  EXPECT_FALSE(folders::StartOpenTells());
#else
  constexpr StartOpened kFound = StartOpened::kFolder, kNotFound = StartOpened::kNot;
  EXPECT_TRUE(folders::StartOpenTells());
#endif
  TempDir tmp;
  fs::create_directories(tmp.Path() / "box" / "sub");
  WriteBytes(tmp.Path() / "box" / "a.eml", "12");
  WriteBytes(tmp.Path() / "box" / "sub" / "b.eml", "345");
  WriteBytes(tmp.Path() / "file", "x");
  struct Case {
    const char* name;
    StartOpened told;
    bool listed;
    Totals totals;
  } cases[] = {
      {"box", kFound, true, {1, 2, 5}},
      {"missing", kNotFound, false, {}},
      {"file", kNotFound, false, {}},
  };
  for (const Case& c : cases) {
    StartOpened told = StartOpened::kFolder;
    Totals totals{9, 9, 9};
    const bool listed = folders::Walk(tmp / c.name, true, totals, nullptr, nullptr, told);
    EXPECT_EQ(told, c.told) << c.name;
    EXPECT_EQ(listed, c.listed) << c.name;
    EXPECT_EQ(totals, c.totals) << c.name;
  }
}

}  // namespace
}  // namespace pelmora::test
