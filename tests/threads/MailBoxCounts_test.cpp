#include <gtest/gtest.h>

#include <string>

#include "fixtures/TempDir.h"
#include "platform/Errors.h"
#include "platform/Threads.h"
#include "scan/Counts.h"

namespace pelmora::test {
namespace {

// One walk gives both counts; each count keeps its path check.
TEST(MailBoxCounts, TakesBothCountsWithTheirOwnChecks) {
  TempDir tmp;
  fs::create_directories(tmp.Path() / "box" / "A" / "C");
  fs::create_directories(tmp.Path() / "box" / "B");
  WriteBytes(tmp.Path() / "box" / "top.eml", "1");
  for (const char* name : {"1.eml", "2.eml", ".hidden"})
    WriteBytes(tmp.Path() / "box" / "A" / name, "x");
  {
    MailBoxCounts counts(tmp / "box");
    EXPECT_EQ(counts.Folders(), 3u);
    EXPECT_EQ(counts.Files(), 4u);
  }
  try {
    MailBoxCounts counts(tmp / "missing");
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "指定されたパスが見つかりません");
  }
  // The folder goes away between the two counts: the second check fails.
  MailBoxCounts counts(tmp / "box/B");
  EXPECT_EQ(counts.Folders(), 0u);
  ASSERT_TRUE(fs::remove(tmp.Path() / "box" / "B"));
  try {
    counts.Files();
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "指定されたパスが見つかりません");
  }
}

// No pool thread can take a subtree (the submission is refused, or memory runs out on the way):
// the caller walks it itself and both counts stay exact.
TEST(MailBoxCounts, StayExactWhenNoThreadCanTakeASubtree) {
  TempDir tmp;
  fs::create_directories(tmp.Path() / "box" / "A" / "C");
  fs::create_directories(tmp.Path() / "box" / "B");
  for (const char* name : {"1.eml", "2.eml", "3.eml"})
    WriteBytes(tmp.Path() / "box" / "A" / name, "x");
  // Enough entries up top that the walk offers its subfolders.
  for (int i = 0; i < 300; ++i) WriteBytes(tmp.Path() / "box" / (std::to_string(i) + ".eml"), "");
  for (const auto how :
       {threads::testing::Fault::kRefused, threads::testing::Fault::kOutOfMemory}) {
    threads::testing::FailNext(threads::testing::Point::kSubmission, 1, how);
    MailBoxCounts counts(tmp / "box");
    EXPECT_EQ(counts.Folders(), 3u);
    EXPECT_EQ(counts.Files(), 303u);
    threads::testing::FailNext(threads::testing::Point::kSubmission, 0, how);
  }
}

}  // namespace
}  // namespace pelmora::test
