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

}  // namespace
}  // namespace pelmora::census
