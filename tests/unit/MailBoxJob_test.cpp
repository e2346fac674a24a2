// What a mailbox's walk could not read stays with its result, and still reaches the process's
// sink (the census program's warnings).
#include "scan/MailBoxJob.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/DataFolder.h"
#include "platform/Files.h"
#include "unit/FailingListings.h"

namespace pelmora::test {
namespace {

struct Heard : folders::UnreadableSink {
  void CannotRead(const std::string& hostPath, const std::string&) override {
    paths.push_back(hostPath);
  }
  std::vector<std::string> paths;
};

TEST(MailBoxJob, KeepsWhatItsWalkCouldNotRead) {
  DataFolder data;
  data.File("box/A/1.eml", "x");
  data.File("box/A/2.eml", "y");
  const MailBoxInputs inputs{data.Dir(), SplitLines("box"), false};
  Heard heard;
  folders::SetUnreadableSink(&heard);
  MailBoxResult result;
  {
    const FailingListings failing(1);  // every listing fails after its first entry
    ClaimLimit limit(1);
    result = CountMailBox(inputs, 0, limit, nullptr);
  }
  folders::SetUnreadableSink(nullptr);
  EXPECT_EQ(result.failed, CheckFailed::kNone);
  EXPECT_EQ(result.folders, 1u);
  EXPECT_EQ(result.files, 1u);
  ASSERT_EQ(result.unreadable.size(), 1u);
  EXPECT_EQ(result.unreadable[0].hostPath, files::HostPath(data.Dir() + "box\\A"));
  EXPECT_FALSE(result.unreadable[0].reason.empty());
  EXPECT_EQ(heard.paths, std::vector<std::string>{result.unreadable[0].hostPath});
}

}  // namespace
}  // namespace pelmora::test
