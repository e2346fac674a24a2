// The count walks ahead of the rows, under the thread sanitizer: each mailbox gets its own totals
// in turn, whoever walked it; a scan that ends early leaves no walk behind; with no pool thread to
// be had the main thread walks every mailbox itself.
#include "scan/CountAhead.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fixtures/LinkedTree.h"
#include "fixtures/TempDir.h"
#include "fixtures/WalkTotals.h"
#include "platform/Threads.h"

namespace pelmora::test {
namespace {

using folders::Totals;

// Mailbox k holds k % 4 subfolders, each with k % 5 files; every third one is missing.
struct Boxes {
  explicit Boxes(unsigned count) {
    for (unsigned k = 0; k < count; ++k) {
      const fs::path box = tmp.Path() / Numbered("box", k);
      paths.push_back(Utf8(box));
      Totals t;
      if (k % 3 != 2) {
        fs::create_directories(box);
        for (unsigned s = 0; s < k % 4; ++s) {
          fs::create_directories(box / Numbered("s", s));
          for (unsigned f = 0; f < k % 5; ++f)
            WriteBytes(box / Numbered("s", s) / Numbered("m", f), "x");
          t.folders += 1;
          t.files += k % 5;
        }
      }
      expected.push_back(t);
    }
  }
  // Counts only: Windows listings carry sizes, asked for or not.
  static Totals Counts(Totals t) {
    t.bytes = 0;
    return t;
  }
  CountAhead Ahead() const {
    return CountAhead(paths.size(), [this](std::size_t i) { return paths[i]; });
  }

  TempDir tmp;
  std::vector<std::string> paths;
  std::vector<Totals> expected;
};

TEST(CountAhead, GivesEachMailboxItsOwnTotalsInTurn) {
  const Boxes boxes(150);
  for (int round = 0; round < 3; ++round) {
    CountAhead ahead = boxes.Ahead();
    for (std::size_t i = 0; i < boxes.paths.size(); ++i)
      ASSERT_EQ(Boxes::Counts(ahead.Take(i)), boxes.expected[i])
          << "mailbox " << i << ", round " << round;
  }
}

// The scan stops after a few rows (an error, a newer scan, the window closed): the runners stop
// with it, and nothing they use goes before they have.
TEST(CountAhead, EndsWithTheScanWhereverItStops) {
  for (std::size_t stop : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{80}}) {
    auto boxes = std::make_unique<Boxes>(120);
    {
      CountAhead ahead = boxes->Ahead();
      for (std::size_t i = 0; i < stop; ++i)
        ASSERT_EQ(Boxes::Counts(ahead.Take(i)), boxes->expected[i]) << i;
    }
    boxes.reset();  // the folders and their names go at once
  }
}

// No pool thread can be had (refused, or out of memory on the way): every mailbox is walked here.
TEST(CountAhead, WalksEveryMailboxHereWhenThePoolTakesNothing) {
  const Boxes boxes(20);
  for (const auto how :
       {threads::testing::Fault::kRefused, threads::testing::Fault::kOutOfMemory}) {
    threads::testing::FailNext(threads::testing::Point::kSubmission, 1000, how);
    {
      CountAhead ahead = boxes.Ahead();
      for (std::size_t i = 0; i < boxes.paths.size(); ++i)
        EXPECT_EQ(Boxes::Counts(ahead.Take(i)), boxes.expected[i]) << i;
    }
    threads::testing::FailNext(threads::testing::Point::kSubmission, 0, how);
  }
}

}  // namespace
}  // namespace pelmora::test
