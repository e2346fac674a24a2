// The census's CSV as a spreadsheet opens it: a name from a file never starts a formula, and a
// field with a quote or a comma stays one field.
#include "cli/Report.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

namespace pelmora::census {
namespace {

std::string Csv(const Report& report, bool total = false) {
  std::ostringstream out;
  Write(report, {.format = Format::kCsv, .total = total}, std::nullopt, out);
  return out.str();
}

MailBox Box(std::string account, std::optional<std::string> folder,
            std::optional<std::uint64_t> folders, std::optional<std::uint64_t> files,
            std::optional<std::uint64_t> size) {
  MailBox box;
  box.account = std::move(account);
  box.folder = std::move(folder);
  box.folders = folders;
  box.files = files;
  box.size = size;
  box.path = "C:\\data\\x";
  return box;
}

constexpr char kHead[] =
    "\xEF\xBB\xBF"
    "account,folder,folders,files,size\r\n";

TEST(CsvReport, NamesThatASpreadsheetWouldRunAreWrittenAsText) {
  const struct {
    std::string raw, field;
  } cases[] = {
      {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
      {"=cmd|' /C calc'!A0", "'=cmd|' /C calc'!A0"},
      {"+81-3-1234", "'+81-3-1234"},
      {"-2+3", "'-2+3"},
      {"@SUM(1,2)", "\"'@SUM(1,2)\""},
      {"\t=1", "'\\t=1"},
      {"\r=1", "'\\r=1"},
      {std::string("\0=1", 3), "'\\x00=1"},
      // Only the first character decides.
      {"a=b", "a=b"},
      {" =1", " =1"},
      {"山田 -仕事", "山田 -仕事"},
      // A quote or a comma anywhere quotes the field, its quotes doubled.
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"\"", "\"\"\"\""},
      {"a,b", "\"a,b\""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    Report report;
    report.mailBoxes.push_back(Box(c.raw, c.raw, 1, 2, 3));
    EXPECT_EQ(Csv(report), kHead + c.field + "," + c.field + ",1,2,3\r\n");
  }
}

// Our own cells are never marked: numbers, empty cells, the total line.
TEST(CsvReport, NumbersAndTheTotalLineStayAsTheyAre) {
  Report report;
  report.mailBoxes.push_back(Box("-", std::nullopt, std::nullopt, std::nullopt, std::nullopt));
  report.mailBoxes.push_back(Box("a", "b", 0, 12, 34));
  EXPECT_EQ(Csv(report, true),
            std::string(kHead) + "'-,,,,\r\n" + "a,b,0,12,34\r\n" + ",,0,12,34,total\r\n");
}

// TSV is for scripts, which read names back as they are.
TEST(TsvReport, KeepsNamesAsTheyAre) {
  Report report;
  report.mailBoxes.push_back(Box("=1+2", "@x", 1, 2, 3));
  std::ostringstream out;
  Write(report, {}, std::nullopt, out);
  EXPECT_EQ(out.str(), "=1+2\t@x\t1\t2\t3\n");
}

// A JSON string carries every control character as \u00XX, a C1 one as its single code point,
// so that a reader gets back the name and a terminal never sees the raw byte.
TEST(JsonReport, NamesAreEscapedWholeAndParseBack) {
  const struct {
    std::string raw, json;
  } cases[] = {
      {"\xc2\x9b"
       "31m",
       "\"\\u009b31m\""},
      {"a\xc2\x85", "\"a\\u0085\""},
      {"\x1b\x07\x7f", "\"\\u001b\\u0007\\u007f\""},
      {"\t\n\r", "\"\\t\\n\\r\""},
      {"say \"hi\" \\x", "\"say \\\"hi\\\" \\\\x\""},
      {"\xc2\xa0", "\"\xc2\xa0\""},  // no-break space: not a control
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    Report report;
    report.mailBoxes.push_back(Box(c.raw, std::nullopt, 1, 2, 3));
    std::ostringstream out;
    Write(report, {.format = Format::kJson}, std::nullopt, out);
    EXPECT_NE(out.str().find("{\"account\":" + c.json + ",\"folder\":null,"), std::string::npos)
        << out.str();
  }
}

// Numbers sort from the largest; a mailbox whose number is missing (its check failed) comes after
// every known one, and equal ones keep Folder.lst's order.
TEST(SortedReport, MissingNumbersComeLast) {
  Report report;
  const std::optional<std::uint64_t> none;
  report.mailBoxes.push_back(Box("", "a", none, 5, none));
  report.mailBoxes.push_back(Box("", "b", 2, none, 9));
  report.mailBoxes.push_back(Box("", "c", 7, 5, 1));
  report.mailBoxes.push_back(Box("", "d", none, 0, 9));
  const struct {
    SortKey key;
    std::string order;
  } cases[] = {
      {SortKey::kSize, "bdca"},
      {SortKey::kFiles, "acdb"},
      {SortKey::kFolders, "cbad"},
      {SortKey::kListOrder, "abcd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.order);
    std::ostringstream out;
    Write(report, {.sort = c.key}, std::nullopt, out);
    std::string order;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) order += line.substr(1, 1);
    EXPECT_EQ(order, c.order);
  }
}

// As du -h: one decimal below 10 units, rounded up, so that nothing reads smaller than it is.
TEST(HumanSize, RoundsUpWithOneDecimalBelowTenUnits) {
  const struct {
    std::uint64_t bytes;
    std::string text;
  } cases[] = {
      {0, "0"},
      {1023, "1023"},
      {1024, "1.0K"},
      {1025, "1.1K"},
      {10137, "9.9K"},  // 9.899 K
      {10138, "10K"},   // 9.900 K and a little: 10.0 rounded up
      {10240, "10K"},
      {10241, "11K"},
      {1048575, "1.0M"},  // 1023.999 K rounds up into the next unit
      {10u << 20, "10M"},
      {(10u << 20) - 1, "10M"},
      {(std::uint64_t{1} << 60) * 15, "15E"},
      {UINT64_MAX, "16E"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(HumanSize(c.bytes), c.text);
  }
}

}  // namespace
}  // namespace pelmora::census
