// A size walk split over helper threads, under the thread sanitizer: subtrees walked on other
// threads, their totals handed back, several walks sharing one set of helpers at once.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "fixtures/LinkedTree.h"
#include "fixtures/TempDir.h"
#include "fixtures/ThreadHelpers.h"
#include "platform/Walk.h"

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

}  // namespace
}  // namespace pelmora::test
