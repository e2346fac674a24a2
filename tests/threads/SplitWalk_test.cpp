// A size walk split over helper threads, under the thread sanitizer: subtrees walked on other
// threads, their totals handed back, several walks sharing one set of helpers at once, and a stop
// that reaches every walker of a walk.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "fixtures/LinkedTree.h"
#include "fixtures/TempDir.h"
#include "fixtures/ThreadHelpers.h"
#include "platform/Walk.h"
#include "workers/Pool.h"

#ifndef _WIN32
#include <dirent.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "fixtures/GhostEntries_posix.h"
#include "platform/posix/Listing_posix.h"
#endif

namespace pelmora::test {
namespace {

using folders::Measure;

TEST(SplitWalk, SeveralWalksShareHelpersAndKeepTheirTotals) {
  TempDir tmp;
  FolderLinks links;
  constexpr unsigned kBoxes = 4;
  std::vector<std::uint64_t> serial(kBoxes);
  for (unsigned i = 0; i < kBoxes; ++i) {
    MakeLinkedTree(tmp.Path() / Numbered("box", i), 10 + i, links);
    ASSERT_TRUE(folders::Walk(tmp / Numbered("box", i), Measure::kBytes, serial[i]));
  }
  ThreadHelpers helpers(6);
  std::vector<std::uint64_t> split(kBoxes);
  std::vector<std::thread> walks;
  for (unsigned i = 0; i < kBoxes; ++i) {
    walks.emplace_back([&, i] {
      for (int round = 0; round < 3; ++round) {
        std::uint64_t total = 0;
        EXPECT_TRUE(folders::Walk(tmp / Numbered("box", i), Measure::kBytes, total, &helpers));
        EXPECT_EQ(total, serial[i]) << i << " round " << round;
        split[i] = total;
      }
    });
  }
  for (std::thread& t : walks) t.join();
  EXPECT_EQ(split, serial);
  EXPECT_GT(helpers.taken(), 0);
}

// One flat folder has no subtree to lend; its files' sizes are read in batches on idle threads.
// Every file counted once and every size added once, whether the batches were taken by helpers,
// refused by busy ones, or read on a real pool.
TEST(SplitWalk, TheFilesOfOneLargeFolderAreSizedOnSeveralThreadsAndAddUpExactly) {
  TempDir tmp;
  const fs::path flat = tmp.Path() / "flat";
  fs::create_directories(flat / "sub");
  std::ofstream(flat / "sub" / "x.eml") << "12345";
  constexpr std::uint64_t kFiles = 3000;
  std::uint64_t bytes = 5;
  for (std::uint64_t i = 0; i < kFiles; ++i) {
    const fs::path file = flat / Numbered("m", static_cast<unsigned>(i));
    std::ofstream(file).close();
    fs::resize_file(file, i * 7);
    bytes += i * 7;
  }
  const folders::Totals want{1, kFiles + 1, bytes};
  folders::Totals alone;
  ASSERT_TRUE(folders::Walk(tmp / "flat", true, alone));
  EXPECT_EQ(alone, want);
  for (const int threads : {1, 3}) {
    ThreadHelpers helpers(threads);
    for (int round = 0; round < 3; ++round) {
      folders::Totals totals;
      EXPECT_TRUE(folders::Walk(tmp / "flat", true, totals, &helpers));
      EXPECT_EQ(totals, want) << threads << " helpers, round " << round;
    }
#ifndef _WIN32
    EXPECT_GT(helpers.taken(), 0);  // Windows listings carry the sizes: nothing to share
#endif
  }
  Pool pool(4);
  folders::Totals pooled;
  EXPECT_TRUE(folders::Walk(tmp / "flat", true, pooled, &pool));
  EXPECT_EQ(pooled, want);
}

// Once a subtree has been lent, every walker waits at its next folder until the walk is stopped.
std::atomic<ThreadHelpers*> lending{nullptr};
std::atomic<int> waiting{0};

void WaitForStopOnceLent(const std::string&, const folders::StopSignal* stop) {
  ThreadHelpers* const helpers = lending.load();
  if (!stop || !helpers || helpers->taken() == 0) return;
  ++waiting;
  while (!stop->IsSet()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  --waiting;
}

TEST(SplitWalk, AStopReachesTheLentSubtreesAndTheWalkGivesNothing) {
  TempDir tmp;
  FolderLinks links;
  MakeLinkedTree(tmp.Path() / "box", 10, links);
  ThreadHelpers helpers(4);
  lending = &helpers;
  folders::testing::SetFolderHook(&WaitForStopOnceLent);
  folders::StopSignal stop;
  folders::Totals totals{1, 1, 1};
  bool listed = true;
  std::thread walk([&] { listed = folders::Walk(tmp / "box", true, totals, &helpers, &stop); });
  while (waiting.load() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  stop.Set();  // the walker and a helper wait at their next folder
  walk.join();
  folders::testing::SetFolderHook(nullptr);
  lending = nullptr;
  EXPECT_FALSE(listed);
  EXPECT_EQ(totals, folders::Totals{});
  EXPECT_EQ(waiting.load(), 0);
}

#ifndef _WIN32
// A listing that names, after the folder's own entries, kGhosts files that are gone before their
// sizes are read, as when they are deleted meanwhile. One folder a walk.
constexpr int kGhosts = 100;
std::atomic<bool> ghostsGiven{false};

ssize_t ListWithGhosts(int fd, void* buffer, std::size_t bytes) {
  const ssize_t n = getdents64(fd, buffer, bytes);
  if (n != 0 || ghostsGiven.exchange(true)) return n;
  return test::WriteGhostEntries(buffer, kGhosts);
}

class Unreadable : public folders::UnreadableSink {
 public:
  void CannotRead(const std::string& hostPath, const std::string&) override {
    const std::lock_guard lock(mutex);
    if (!paths.insert(hostPath).second) ++twice;
  }
  std::mutex mutex;
  std::set<std::string> paths;
  int twice = 0;
};

// The sizes of a flat folder read in batches on other threads: what a batch cannot read reaches
// the walk's listener once, under its own path, and counts as a file of no size.
TEST(SplitWalk, WhatABatchCannotReadReachesTheListenerOnce) {
  TempDir tmp;
  fs::create_directories(tmp.Path() / "flat");
  for (unsigned i = 0; i < 40; ++i) std::ofstream(tmp.Path() / "flat" / Numbered("m", i)) << "ab";
  Unreadable sink;
  folders::SetUnreadableSink(&sink);
  ghostsGiven = false;
  folders::listing::g_readEntries = ListWithGhosts;
  ThreadHelpers helpers(3);
  folders::Totals totals;
  const bool listed = folders::Walk(tmp / "flat", true, totals, &helpers);
  folders::listing::g_readEntries = getdents64;
  folders::SetUnreadableSink(nullptr);
  EXPECT_TRUE(listed);
  EXPECT_EQ(totals, (folders::Totals{0, 40 + kGhosts, 80}));
  EXPECT_GT(helpers.taken(), 0);
  EXPECT_EQ(sink.twice, 0);
  ASSERT_EQ(sink.paths.size(), static_cast<std::size_t>(kGhosts));
  for (int i = 0; i < kGhosts; ++i) {
    const std::string path = Utf8(tmp.Path() / "flat" / ("ghost" + std::to_string(i)));
    EXPECT_EQ(sink.paths.count(path), 1u) << path;
  }
}
#endif

}  // namespace
}  // namespace pelmora::test
