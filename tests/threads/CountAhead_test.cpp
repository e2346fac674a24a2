// The count walks ahead of the rows, under the thread sanitizer: each mailbox gets its own totals
// in turn, whoever walked it, also when the runners have gone as far ahead as they may; a scan that
// ends early leaves no walk behind and waits for none; nothing is walked at or past a path the row
// refuses; with no pool thread to be had the main thread walks every mailbox itself.
#include "scan/CountAhead.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/HeldWalks.h"
#include "fixtures/LinkedTree.h"
#include "fixtures/TempDir.h"
#include "fixtures/WalkTotals.h"
#include "platform/Errors.h"
#include "platform/Threads.h"
#include "scan/PathCheck.h"

namespace pelmora::test {
namespace {

using folders::Totals;

// Mailbox k holds k % 4 subfolders, each with k % 5 files; every third one is missing, unless
// all are asked for.
struct Boxes {
  explicit Boxes(unsigned count, bool all = false) {
    for (unsigned k = 0; k < count; ++k) {
      const fs::path box = tmp.Path() / Numbered("box", k);
      paths.push_back(Utf8(box));
      Totals t;
      if (all || k % 3 != 2) {
        fs::create_directories(box);
        for (unsigned s = 0; s < k % 4; ++s) {
          fs::create_directories(box / Numbered("s", s));
          for (unsigned f = 0; f < k % 5; ++f)
            WriteBytes(box / Numbered("s", s) / Numbered("m", f), "x");
          t.folders += 1;
          t.files += k % 5;
          t.bytes += k % 5;
        }
      }
      expected.push_back(t);
    }
  }
  // The walk's totals: counts and sizes (each file is one byte); none for a missing folder.
  static Totals Counts(const MailBoxWalk& walk) { return walk.totals; }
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

// Waits until every runner has left (each stops at the look-ahead limit or at a refused path).
void WaitForRunners(const CountAhead& ahead) {
  while (ahead.Runners() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

constexpr std::size_t kLead = CountAhead::kLead;

// The main thread waits at row 17 for a walk that is held until every other runner has gone as
// far ahead as it may and left: those runners' slots (one beyond the limit would reuse row 17's)
// must not mix with the rows still to come.
TEST(CountAhead, HoldsTheRowUntilRunnersStopAtTheLimitAndEachRowStillGetsItsOwn) {
  if (threads::Cores() < 2) GTEST_SKIP() << "needs a second runner beside the held one";
  const Boxes boxes(kLead + 40, /*all=*/true);
  HeldWalks held(boxes.paths[17]);
  CountAhead ahead = boxes.Ahead();
  // Row 17 asks for runners; the runner held at mailbox 17 is let go once a runner has started at
  // 17 + the lead and every other runner has left.
  held.Release([&] { return held.Started(boxes.paths[17 + kLead]) && ahead.Runners() == 1; });
  for (std::size_t i = 0; i < boxes.paths.size(); ++i)
    ASSERT_EQ(Boxes::Counts(ahead.Take(i)), boxes.expected[i]) << "mailbox " << i;
}

// The runners have gone as far ahead as they may and left; the next row's walk is slow. While that
// row waits, runners are sent on to the walks after it: the lead is still whole, not half, so
// only the wait can bring them back. The held walk is let go once one of them has started.
TEST(CountAhead, ARowThatWaitsForASlowWalkSendsRunnersOnMeanwhile) {
  const Boxes boxes(kLead + 40, /*all=*/true);
  HeldWalks held(boxes.paths[1]);
  held.Release([&] { return held.Started(boxes.paths[kLead + 1]); });
  CountAhead ahead = boxes.Ahead();
  ASSERT_EQ(Boxes::Counts(ahead.Take(0)), boxes.expected[0]);
  held.WaitUntilHolding();
  while (ahead.Runners() != 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_FALSE(held.Started(boxes.paths[kLead + 1]));
  for (std::size_t i = 1; i < boxes.paths.size(); ++i)
    ASSERT_EQ(Boxes::Counts(ahead.Take(i)), boxes.expected[i]) << "mailbox " << i;
}

// A row whose path fails its check stops the scan there; the runners check each path before they
// walk it, in order, so no folder of that row or of any row after it is opened, even when it
// exists on disk.
TEST(CountAhead, WalksNothingAtOrPastAPathTheRowRefuses) {
  enum class Made { kNothing, kFolder, kFile };
  struct Case {
    const char* what;
    std::string name;  // the refused row's folder
    Made made;         // what exists under that name
  } cases[] = {
      {"a folder that does not exist", "gone", Made::kNothing},
      {"a file", "file", Made::kFile},
#ifndef _WIN32
      {"an invalid character", "bad|box", Made::kFolder},
      {"a colon past the drive", "bad:box", Made::kFolder},
      // The check drops the blank or dot that ends the name; a listing would keep it and find
      // the folder, so the open cannot answer for the check here.
      {"a folder found only with its last blank", "gone ", Made::kFolder},
      {"a folder found only with its last dot", "gone.", Made::kFolder},
#endif
  };
  constexpr std::size_t kRefused = 5;
  for (const Case& c : cases) {
    Boxes boxes(60, /*all=*/true);
    boxes.paths[kRefused] = Utf8(boxes.tmp.Path() / c.name);
    if (c.made == Made::kFolder) fs::create_directories(boxes.tmp.Path() / c.name / "sub");
    if (c.made == Made::kFile) WriteBytes(boxes.tmp.Path() / c.name, "x");
    const HeldWalks seen;
    {
      CountAhead ahead = boxes.Ahead();
      for (std::size_t i = 0; i < kRefused; ++i)
        ASSERT_EQ(Boxes::Counts(ahead.Take(i)), boxes.expected[i]) << c.what << ", mailbox " << i;
      WaitForRunners(ahead);  // as far as they would ever go before the row raises
      // A runner refused the path, so the row asks again, and raises before anything is walked.
      EXPECT_THROW(ahead.Take(kRefused, [&] { CheckFolderPath(boxes.paths[kRefused]); }), Error)
          << c.what;
    }
    for (std::size_t i = kRefused; i < boxes.paths.size(); ++i)
      EXPECT_FALSE(seen.Started(boxes.paths[i])) << c.what << ": mailbox " << i << " was walked";
  }
}

// A path a runner has checked before walking it is not put to the system again by its row; a
// row that no runner has reached checks its own path before it is walked.
TEST(CountAhead, TheRowAsksWhetherItsFolderExistsOnlyWhenNoRunnerHasAsked) {
  const Boxes boxes(40, /*all=*/true);
  int asked = 0;
  const auto exists = [&asked] { ++asked; };
  CountAhead ahead = boxes.Ahead();
  ASSERT_EQ(Boxes::Counts(ahead.Take(0, exists)), boxes.expected[0]);
  EXPECT_EQ(asked, 1);    // walked here: no runner had started
  WaitForRunners(ahead);  // they have checked and walked as far ahead as they may
  for (std::size_t i = 1; i <= 16; ++i)
    ASSERT_EQ(Boxes::Counts(ahead.Take(i, exists)), boxes.expected[i]) << i;
  EXPECT_EQ(asked, 1);
}

// A scan that ends while a walk ahead is in a folder that never ends: the walk is stopped at its
// next folder and the end of the scan does not wait for the rest of it.
TEST(CountAhead, EndingTheScanStopsAWalkInProgress) {
  const Boxes boxes(40, /*all=*/true);
  HeldWalks held(boxes.paths[3]);
  {
    CountAhead ahead = boxes.Ahead();
    ASSERT_EQ(Boxes::Counts(ahead.Take(0)), boxes.expected[0]);
    held.WaitUntilHolding();
  }  // returns once the held walk has seen its stop signal
  EXPECT_EQ(held.Holding(), 0);
}

// No pool thread can be had (refused, or out of memory on the way): every mailbox is walked here.
TEST(CountAhead, WalksEveryMailboxHereWhenThePoolTakesNothing) {
  const Boxes boxes(20);
  for (const auto how :
       {threads::testing::Fault::kRefused, threads::testing::Fault::kOutOfMemory}) {
    threads::testing::FailNext(threads::testing::Point::kSubmission, 1000, how);
    std::size_t asked = 0;
    {
      CountAhead ahead = boxes.Ahead();
      for (std::size_t i = 0; i < boxes.paths.size(); ++i)
        EXPECT_EQ(Boxes::Counts(ahead.Take(i, [&asked] { ++asked; })), boxes.expected[i]) << i;
    }
    EXPECT_EQ(asked, boxes.paths.size());  // no runner checked a path for its row
    threads::testing::FailNext(threads::testing::Point::kSubmission, 0, how);
  }
}

}  // namespace
}  // namespace pelmora::test
