// A listing that fails, on both systems through their listing seams: refused at once it lists
// nothing; failing part-way it ends there and the count keeps what it read.
#include "platform/Listing.h"

#include <gtest/gtest.h>

#include <ostream>

#include "fixtures/TempDir.h"
#include "fixtures/WalkTotals.h"
#include "unit/FailingListings.h"

namespace pelmora::folders::listing {

inline void PrintTo(Listed listed, std::ostream* os) {
  *os << (listed == Listed::kNone ? "kNone" : listed == Listed::kPart ? "kPart" : "kAll");
}

}  // namespace pelmora::folders::listing

namespace pelmora::test {
namespace {

namespace listing = folders::listing;
using listing::Listed;

TEST(Listing, AFailureEndsTheListingAndKeepsWhatWasRead) {
  TempDir tmp;
  fs::create_directories(tmp.Path() / "box");
  for (const char* name : {"a", "b", "c", "d", "e"}) WriteBytes(tmp.Path() / "box" / name, "x");
  struct Case {
    int after;
    Listed listed;
    std::uint64_t files;
  } cases[] = {
      {.after = -1, .listed = Listed::kNone, .files = 0},
      {.after = 1, .listed = Listed::kPart, .files = 1},
      {.after = 4, .listed = Listed::kPart, .files = 4},
      {.after = 6, .listed = Listed::kAll, .files = 5},
  };
  for (const Case& c : cases) {
    const FailingListings failing(c.after);
    listing::Lister lister;
    const listing::Handle box = lister.OpenStart(tmp / "box");
    ASSERT_NE(box, listing::kNoHandle);
    listing::Tally tally(true);
    EXPECT_EQ(lister.List(box, tally), c.listed) << c.after;
    EXPECT_EQ(tally.totals, (Totals{0, c.files, c.files})) << c.after;
    lister.Close(box);
  }
}

// The mailbox folder fails after two of its four subfolders; each of those two is listed whole.
TEST(Listing, AWalkGoesOnBelowWhatAPartWayListingRead) {
  TempDir tmp;
  for (const char* name : {"s1", "s2", "s3", "s4"}) {
    fs::create_directories(tmp.Path() / "box" / name);
    WriteBytes(tmp.Path() / "box" / name / "mail.eml", "12345");
  }
  {
    const FailingListings failing(2);
    Totals totals{};
    EXPECT_TRUE(folders::Walk(tmp / "box", true, totals));
    EXPECT_EQ(totals, (Totals{2, 2, 10}));
  }
  // A mailbox folder that the system refuses to list is not walked at all.
  const FailingListings refused(-1);
  Totals totals{7, 7, 7};
  EXPECT_FALSE(folders::Walk(tmp / "box", true, totals));
  EXPECT_EQ(totals, (Totals{}));
}

}  // namespace
}  // namespace pelmora::test
