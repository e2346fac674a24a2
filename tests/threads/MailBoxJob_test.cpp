// One mailbox's job: its account name, both counts and the sizes from one walk; a failed check
// kept with the cell it failed before and the claims cut past it; nothing opened once the job is
// past the limit or stopped; exact counts when no pool thread can take a subtree.
#include "scan/MailBoxJob.h"

#include <gtest/gtest.h>

#include <string>

#include "fixtures/DataFolder.h"
#include "fixtures/HeldWalks.h"
#include "fixtures/TempDir.h"
#include "platform/Threads.h"

namespace pelmora::test {
namespace {

MailBoxInputs Inputs(const DataFolder& data, const std::string& folderList) {
  return MailBoxInputs{data.Dir(), SplitLines(folderList), false};
}

TEST(MailBoxJob, FindsTheAccountBothCountsAndTheSizesOrTheCheckThatFailed) {
  DataFolder data;
  data.MailBoxIni("box", "Taro");
  data.File("box/top.eml", "1");
  for (const char* name : {"A/1.eml", "A/2.eml", "A/.hidden"})
    data.File(std::string("box/") + name, "xy");
  data.Folder("box/A/C");
  data.Folder("box/B");
  const MailBoxInputs inputs = Inputs(data, "box\nmissing\nbox|x\n");
  const std::uint64_t ini = std::string("[Account]\r\nName=Taro\r\n").size();
  struct Case {
    std::size_t index;
    const char* account;
    CheckFailed failed;
    const char* error;
    std::uint64_t folders, files;
    std::optional<std::uint64_t> bytes;
  } cases[] = {
      // MailBox.ini counts among the files.
      {0, "Taro", CheckFailed::kNone, "", 3, 5, 1 + 6 + ini},
      {1, "", CheckFailed::kFolderCount, "指定されたパスが見つかりません", 0, 0, std::nullopt},
      {2, "", CheckFailed::kFolderCount, "パスに無効な文字が含まれています", 0, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    ClaimLimit limit(inputs.lines.size());
    const MailBoxResult r = CountMailBox(inputs, c.index, limit, nullptr);
    EXPECT_EQ(r.index, c.index);
    EXPECT_EQ(r.path, data.Dir() + std::string(inputs.lines[c.index]));
    EXPECT_EQ(r.account, c.account) << c.index;
    EXPECT_EQ(r.failed, c.failed) << c.index;
    EXPECT_EQ(r.error, c.error) << c.index;
    EXPECT_EQ(r.folders, c.folders) << c.index;
    EXPECT_EQ(r.files, c.files) << c.index;
    EXPECT_EQ(r.bytes, c.bytes) << c.index;
    EXPECT_FALSE(r.abandoned);
    // A failed check keeps the claims from going past it; a mailbox that passed leaves them.
    EXPECT_EQ(limit.Passed(c.index + 1), c.failed != CheckFailed::kNone) << c.index;
  }
}

TEST(MailBoxJob, OpensNothingPastTheLimitOrOnceStopped) {
  DataFolder data;
  data.MailBoxIni("box", "Taro");
  const MailBoxInputs inputs = Inputs(data, "box\n");
  HeldWalks walks;  // records every walk's start
  {
    ClaimLimit limit(0);
    const MailBoxResult r = CountMailBox(inputs, 0, limit, nullptr);
    EXPECT_TRUE(r.abandoned);
    EXPECT_EQ(r.account, "");
  }
  {
    ClaimLimit limit(1);
    folders::StopSignal stop;
    stop.Set();
    EXPECT_TRUE(CountMailBox(inputs, 0, limit, &stop).abandoned);
  }
  EXPECT_TRUE(walks.Starts().empty());
}

// No pool thread can take a subtree (the submission is refused, or memory runs out on the way):
// the job walks it itself and both counts stay exact.
TEST(MailBoxJob, CountsStayExactWhenNoThreadCanTakeASubtree) {
  DataFolder data;
  data.Folder("box/A/C");
  data.Folder("box/B");
  for (const char* name : {"1.eml", "2.eml", "3.eml"}) data.File(std::string("box/A/") + name, "x");
  // Enough entries up top that the walk offers its subfolders.
  for (int i = 0; i < 300; ++i) data.File("box/" + std::to_string(i) + ".eml", "");
  const MailBoxInputs inputs = Inputs(data, "box");
  for (const auto how :
       {threads::testing::Fault::kRefused, threads::testing::Fault::kOutOfMemory}) {
    threads::testing::FailNext(threads::testing::Point::kSubmission, 1, how);
    ClaimLimit limit(1);
    const MailBoxResult r = CountMailBox(inputs, 0, limit, nullptr);
    EXPECT_EQ(r.folders, 3u);
    EXPECT_EQ(r.files, 303u);
    threads::testing::FailNext(threads::testing::Point::kSubmission, 0, how);
  }
}

}  // namespace
}  // namespace pelmora::test
