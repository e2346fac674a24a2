// A scan that stops while a count walk ahead of its rows is in a folder that never ends (held
// through the walk's folder hook): a close, a newer scan started inside, and an error at an earlier
// row each end the scan at once, and the held walk is stopped.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "fixtures/DataFolder.h"
#include "fixtures/HeldWalks.h"
#include "fixtures/ScanFakes.h"
#include "platform/Errors.h"
#include "scan/ScanMailBoxes.h"

namespace pelmora::test {
namespace {

TEST(ScanStops, AWalkAheadThatNeverEndsHoldsNoStoppingScan) {
  DataFolder data;
  for (const char* box : {"a0", "a1", "a2", "slow", "a4", "a5", "a6"}) {
    data.MailBoxIni(box, box);
    data.File(std::string(box) + "/sub/1.eml", "x");
  }
  // What a newer scan started inside the first one finds: another data folder.
  data.File("other/Folder.lst", "b0\r\nb1\r\n");
  for (const char* box : {"other/b0", "other/b1"}) data.MailBoxIni(box, box);

  HeldWalks* held = nullptr;  // the case's, while it runs
  struct Case {
    const char* what;
    const char* folderList;
    // What the first pump of the scan does (the held walk is under way by then); false: the scan
    // must stop.
    std::function<bool(RecordingTarget&)> pump;
    std::size_t rows;     // rows left in the list
    std::size_t workers;  // size workers started
    const char* error;    // the scan's error, or null
  } cases[] = {
      {"the window is closed", "a0\r\na1\r\na2\r\nslow\r\na4\r\na5\r\na6\r\n",
       [](RecordingTarget&) { return false; }, 1, 0, nullptr},
      // The older scan's walks ahead stop as the newer scan begins, not only once control comes
      // back to the older one: the newer scan needs the pool's threads.
      {"a newer scan runs inside", "a0\r\na1\r\na2\r\nslow\r\na4\r\na5\r\na6\r\n",
       [&data, &held](RecordingTarget& target) {
         FakeRegistry other = FakeRegistry::Text(data.Dir() + "other\\");
         ScanMailBoxes(target, other);
         EXPECT_TRUE(held->WaitUntilNoneHeld()) << "the older scan's walk ahead still runs";
         return false;
       },
       2, 2, nullptr},
      // The row before the endless one fails its path check: nobody opens what lies past it.
      {"an earlier row's path is refused", "a0\r\na1\r\ngone\r\nslow\r\na4\r\na5\r\na6\r\n",
       nullptr, 3, 0, "指定されたパスが見つかりません"},
  };
  for (const Case& c : cases) {
    data.File("Folder.lst", c.folderList);
    HeldWalks holding(data.Dir() + "slow");
    held = &holding;
    RecordingTarget target;
    int pumps = 0;
    target.onMessages = [&] {
      if (++pumps > 1 || !c.pump) return true;  // the newer scan's own pumps
      held->WaitUntilHolding();
      return c.pump(target);
    };
    FakeRegistry registry = FakeRegistry::Text(data.Dir());
    std::string error;
    try {
      ScanMailBoxes(target, registry);
    } catch (const Error& e) {
      error = e.what();
    }
    EXPECT_EQ(error, c.error ? c.error : "") << c.what;
    EXPECT_EQ(target.rows.size(), c.rows) << c.what;
    EXPECT_EQ(target.workers.size(), c.workers) << c.what;
    // The scan does not wait for its jobs: the held walk stops at its next folder, soon after.
    EXPECT_TRUE(held->WaitUntilNoneHeld()) << c.what;
    // The refused folder's check is the only look at it; no walk lists it.
    if (c.error) {
      EXPECT_FALSE(held->Started(data.Dir() + "gone")) << c.what;
    }
  }
}

}  // namespace
}  // namespace pelmora::test
