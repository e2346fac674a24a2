// The census history's lines and the comparison with a saved census: a line reads back as it
// was written, a damaged one is refused with a reason, times go to text and back, and mailboxes
// match by their Folder.lst line.
#include "cli/History.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "cli/Compare.h"
#include "cli/Report.h"

namespace pelmora::census {
namespace {

// Every field a round trip must keep is compared here; one added to SavedMailBox but not to this
// list could be lost in the file without a test failing. An absent optional equals only another
// absent one, so a missing number is not taken for 0.
bool operator==(const SavedMailBox& a, const SavedMailBox& b) {
  return a.line == b.line && a.account == b.account && a.folders == b.folders &&
         a.files == b.files && a.bytes == b.bytes && a.unreadable == b.unreadable &&
         a.error == b.error;
}

TEST(HistoryLine, ReadsBackAsItWasWritten) {
  SavedCensus census;
  census.time = "2027-01-02T16:53:56Z";
  census.version = "1.3.0";
  census.dataDir = "C:\\Users\\山田\\Mail\\";
  census.mailBoxes = {
      {"仕事\\受信箱", "山田 太郎", 1, 3, 3051, {}, ""},
      // Controls, quotes and a backslash in names; a count past 2^53 that a double would round.
      {"a\"b\\c\td\x01",
       "\x1b[31mEvil",
       0,
       std::numeric_limits<std::uint64_t>::max(),
       (std::uint64_t{1} << 53) + 1,
       {{"/m/x/shut", "Permission denied"}},
       ""},
      // A row its check stopped: no numbers.
      {"gone\\away", "", std::nullopt, std::nullopt, std::nullopt, {}, "folder not found"},
  };
  const std::string line = HistoryLine(census);
  // The first newline is also the last character, so no name can break the record over two lines.
  // The parser is then given the line without it.
  EXPECT_EQ(line.find('\n'), line.size() - 1);
  std::string problem;
  const std::optional<SavedCensus> back =
      ParseHistoryLine(line.substr(0, line.size() - 1), problem);
  ASSERT_TRUE(back) << problem;
  EXPECT_EQ(back->time, census.time);
  EXPECT_EQ(back->version, census.version);
  EXPECT_EQ(back->dataDir, census.dataDir);
  ASSERT_EQ(back->mailBoxes.size(), census.mailBoxes.size());
  // The rows are compared one by one in this scope, because argument-dependent lookup does not
  // reach an operator in an unnamed namespace: neither EXPECT_EQ nor the vectors' own == would
  // find it.
  for (std::size_t i = 0; i < census.mailBoxes.size(); ++i)
    EXPECT_TRUE(back->mailBoxes[i] == census.mailBoxes[i]) << "mailbox " << i;
}

TEST(HistoryLine, ADamagedLineIsRefusedWithItsReason) {
  const std::string good =
      R"({"format":"pelmora-history","version":1,"time":"2027-01-02T16:53:56Z","program":"1",)"
      R"("dataDir":"D","mailBoxes":[{"line":"a","account":"b","folders":1,"files":2,)"
      R"("bytes":3,"unreadable":[]}]})";
  std::string problem;
  // The undamaged line has to pass first, or the refusals of the rows built from it would prove
  // nothing about the damage.
  ASSERT_TRUE(ParseHistoryLine(good, problem)) << problem;
  // The cut keeps the opening quote and the D of "D" but not the closing quote, so the text ends
  // inside a string. 18446744073709551616 is 2^64, one more than the largest 64-bit count.
  const struct {
    std::string what, line, problem;
  } cases[] = {
      {"cut short", good.substr(0, good.find("\"D\"") + 2), "unterminated string"},
      {"not JSON", "hello", "not a JSON value"},
      {"text after it", good + "x", "text after the end"},
      {"another program's JSON", R"({"time":"2027-01-02T16:53:56Z"})", "not a census"},
      {"a later format",
       R"({"format":"pelmora-history","version":2,"time":"2027-01-02T16:53:56Z","dataDir":"D",)"
       R"("mailBoxes":[]})",
       "written in format 2 by a later version"},
      {"no version", R"({"format":"pelmora-history","time":"x","dataDir":"D","mailBoxes":[]})",
       "no format version"},
      {"a bad time",
       R"({"format":"pelmora-history","version":1,"time":"yesterday","dataDir":"D",)"
       R"("mailBoxes":[]})",
       "time, dataDir or mailBoxes missing"},
      {"a negative count",
       R"({"format":"pelmora-history","version":1,"time":"2027-01-02T16:53:56Z","dataDir":"D",)"
       R"("mailBoxes":[{"line":"a","account":"b","folders":-1,"files":2,"bytes":3}]})",
       "a mailbox without its line, account or numbers"},
      {"a count past 64 bits",
       R"({"format":"pelmora-history","version":1,"time":"2027-01-02T16:53:56Z","dataDir":"D",)"
       R"("mailBoxes":[{"line":"a","account":"b","folders":18446744073709551616,"files":2,)"
       R"("bytes":3}]})",
       "a mailbox without its line, account or numbers"},
      {"nested without end", std::string(100, '['), "nested too deep"},
  };
  for (const auto& c : cases) {
    // Cleared so that a reason left by the row before cannot pass for this one's.
    problem.clear();
    EXPECT_FALSE(ParseHistoryLine(c.line, problem)) << c.what;
    // Only the start of the reason is fixed; whatever the parser adds after it is not compared.
    EXPECT_TRUE(problem.starts_with(c.problem)) << c.what << ": " << problem;
  }
}

TEST(HistoryTime, IsoTextAndBack) {
  const struct {
    std::int64_t seconds;
    const char* text;
  } cases[] = {
      {0, "1970-01-01T00:00:00Z"},
      {951782400, "2000-02-29T00:00:00Z"},  // a leap day of a year divisible by 400
      {1798908836, "2027-01-02T16:53:56Z"},
      {4102444799, "2099-12-31T23:59:59Z"},  // past 2038
      {-1, "1969-12-31T23:59:59Z"},
  };
  // Each pair is checked both ways. An empty result of ParseIsoTime is unequal to any number, so a
  // refusal fails the check without being dereferenced.
  for (const auto& c : cases) {
    EXPECT_EQ(IsoTime(c.seconds), c.text);
    EXPECT_EQ(ParseIsoTime(c.text), c.seconds) << c.text;
  }
  // In turn: a blank for the T, a thirteenth month, no final Z, a letter among the digits, and no
  // text at all.
  for (const char* bad : {"2027-01-02 16:53:56Z", "2027-13-02T16:53:56Z", "2027-01-02T16:53:56",
                          "2027-01-02T16:5a:56Z", ""})
    EXPECT_FALSE(ParseIsoTime(bad)) << bad;
  EXPECT_EQ(Ago(59), "just now");
  EXPECT_EQ(Ago(60), "1 minute ago");
  // The rest below the chosen unit is dropped: 7205 seconds are 2 hours and 5 seconds, and 40 days
  // read as 1 month.
  EXPECT_EQ(Ago(std::int64_t{2} * 3600 + 5), "2 hours ago");
  EXPECT_EQ(Ago(86400), "1 day ago");
  EXPECT_EQ(Ago(std::int64_t{40} * 86400), "1 month ago");
  EXPECT_EQ(Ago(std::int64_t{3} * 365 * 86400), "3 years ago");
  EXPECT_EQ(Ago(-30), "just now");  // a clock set back
}

// Folders and files are fixed at 0 and 1, as in the saved rows that find a partner below, so only
// the size differs there. A size of nullopt stands for a mailbox that was not measured.
MailBox Box(std::string line, std::optional<std::uint64_t> size) {
  MailBox box;
  box.account = "a";
  box.folder = std::move(line);
  box.folders = 0;
  box.files = 1;
  box.size = size;
  return box;
}

TEST(Compare, MailBoxesMatchByTheirLineInTurnAndTheRestAreNewOrGone) {
  Report report;
  report.mailBoxes = {Box("x", 150), Box("dup", 10), Box("dup", 25), Box("fresh", 7),
                      Box("unmeasured", std::nullopt)};
  // The saved rows are in another order than the report's, and "dup" occurs three times against
  // two now. In turn, 10 - 20 gives -10 and 25 - 5 gives 20; the third, of 1 byte, has no partner
  // left and is gone with -1.
  SavedCensus then;
  then.mailBoxes = {{"dup", "a", 0, 1, 20, {}, ""}, {"left", "old", 2, 4, 99, {}, ""},
                    {"x", "a", 0, 1, 100, {}, ""},  {"dup", "a", 0, 1, 5, {}, ""},
                    {"dup", "a", 0, 1, 1, {}, ""},  {"unmeasured", "a", 0, 1, 3, {}, ""}};
  Compare(report, then);
  ASSERT_TRUE(report.compared);
  // The report keeps its own five rows in order and the two gone ones follow. A new mailbox
  // changes by its whole size, a gone one by minus its old size, and one without a size now has no
  // size change.
  const struct {
    const char* line;
    std::optional<std::int64_t> size;
    MailBox::Since since;
  } want[] = {
      {"x", 50, MailBox::Since::kKept},
      {"dup", -10, MailBox::Since::kKept},  // the first "dup" of now with the first of then
      {"dup", 20, MailBox::Since::kKept},
      {"fresh", 7, MailBox::Since::kNew},
      {"unmeasured", std::nullopt, MailBox::Since::kKept},
      {"left", -99, MailBox::Since::kGone},  // then's order
      {"dup", -1, MailBox::Since::kGone},
  };
  ASSERT_EQ(report.mailBoxes.size(), std::size(want));
  for (std::size_t i = 0; i < std::size(want); ++i) {
    const MailBox& box = report.mailBoxes[i];
    EXPECT_EQ(box.folder, want[i].line) << i;
    EXPECT_EQ(box.change.size, want[i].size) << i;
    EXPECT_EQ(box.since, want[i].since) << i;
  }
  // A gone row takes its account from the saved census, and its folders fall from 2 to 0. It has a
  // change but no present size.
  EXPECT_EQ(report.mailBoxes[5].account, "old");
  EXPECT_EQ(report.mailBoxes[5].change.folders, -2);
  EXPECT_FALSE(report.mailBoxes[5].size);
}

TEST(Compare, TheLatestOfTheSameDataFolderIsChosen) {
  History history;
  // The letter becomes the data folder and the whole text the time, so each result shows which
  // entry was picked. The number given to Choose counts back from the end among the entries of
  // that folder: of A1, A2 and A3, 1 is A3 and 3 is A1.
  for (const char* at : {"A1", "B1", "A2", "A3", "B2"}) {
    SavedCensus census;
    census.dataDir = std::string(1, at[0]);
    census.time = at;
    history.censuses.push_back(census);
  }
  EXPECT_EQ(Choose(history, "A", 1, false)->time, "A3");
  EXPECT_EQ(Choose(history, "A", 3, false)->time, "A1");
  EXPECT_EQ(Choose(history, "A", 4, false), nullptr);
  EXPECT_EQ(Choose(history, "C", 1, false), nullptr);
  // A file named for the comparison may hold another folder's census only.
  EXPECT_EQ(Choose(history, "C", 1, true)->time, "B2");
  // The flag helps only a folder with no census of its own: A has three, so a fourth is still not
  // found rather than taken from B.
  EXPECT_EQ(Choose(history, "A", 4, true), nullptr);
}

TEST(HumanChange, SignsAndUnits) {
  // Units begin at 1024, and zero has no sign. -1258291 / 1048576 is about -1.2. The lowest 64-bit
  // value is -8 times 2^60, and its positive counterpart does not fit the type, so it cannot
  // simply be negated to get its size.
  const struct {
    std::int64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0"},        {1, "+1"},           {-1023, "-1023"},
      {1024, "+1.0K"}, {-1258291, "-1.2M"}, {std::numeric_limits<std::int64_t>::min(), "-8.0E"},
  };
  for (const auto& c : cases) EXPECT_EQ(HumanChange(c.bytes), c.text) << c.bytes;
}

}  // namespace
}  // namespace pelmora::census
