#include "scan/Counts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "TempDir.h"
#include "platform/Errors.h"
#include "platform/Threads.h"

namespace pelmora::test {
namespace {

// The file walk runs on its own thread beside the folder walk; each count keeps its path check.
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
  // Windows keeps a folder that the file walk may still be listing: wait until it is free.
  std::error_code ec;
  for (int i = 0; i < 1000 && !fs::remove(tmp.Path() / "box" / "B", ec); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_FALSE(fs::exists(tmp.Path() / "box" / "B"));
  try {
    counts.Files();
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "指定されたパスが見つかりません");
  }
}

// No pool thread can take the file walk (the submission is refused, or memory runs out on the
// way): the caller walks the files itself and both counts stay exact.
TEST(MailBoxCounts, StayExactWhenNoThreadCanTakeTheFileWalk) {
  TempDir tmp;
  fs::create_directories(tmp.Path() / "box" / "A" / "C");
  for (const char* name : {"1.eml", "2.eml", "3.eml"})
    WriteBytes(tmp.Path() / "box" / "A" / name, "x");
  for (const auto how :
       {threads::testing::Fault::kRefused, threads::testing::Fault::kOutOfMemory}) {
    threads::testing::FailNext(threads::testing::Point::kSubmission, 1, how);
    MailBoxCounts counts(tmp / "box");
    EXPECT_EQ(counts.Folders(), 2u);
    EXPECT_EQ(counts.Files(), 3u);
    threads::testing::FailNext(threads::testing::Point::kSubmission, 0, how);
  }
}

}  // namespace
}  // namespace pelmora::test
