// What the census prints: one line per mailbox as TSV, CSV or JSON, sorted and totalled as asked.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "scan/MailBoxResult.h"

namespace pelmora::census {

enum class Format { kTsv, kCsv, kJson };

// Numbers sort descending, texts ascending by their bytes; equal lines keep Folder.lst's order.
// kGrowth: by the change in size, largest growth first (a compared census only).
enum class SortKey { kListOrder, kSize, kFiles, kFolders, kFolder, kAccount, kGrowth };

struct ReportOptions {
  Format format = Format::kTsv;
  SortKey sort = SortKey::kListOrder;
  bool total = false;    // a last line summing every number
  bool human = false;    // sizes as 1.5K, 12M (TSV and CSV)
  bool reverse = false;  // the lines in the opposite order (the total stays last)
};

// One mailbox as the census found it; a number is missing where its cell stayed empty (an error
// stopped the row, or the size could not be measured).
struct MailBox {
  std::string account;
  std::optional<std::string> folder;
  std::optional<std::uint64_t> folders, files, size;
  std::string path;  // the mailbox folder's host path
  // What its walk could not read, and the check's error when one stopped the row.
  std::vector<Unreadable> unreadable;
  std::string error;
  // Against an earlier census (Report::compared): the change of each number, missing where
  // either census lacks it; whether the mailbox is new since, gone since (its numbers then
  // missing) or in both.
  struct Change {
    std::optional<std::int64_t> folders, files, size;
  } change;
  enum class Since { kKept, kNew, kGone } since = Since::kKept;
};

struct Report {
  std::string dataDir;
  std::string status;
  std::vector<MailBox> mailBoxes;
  bool compared = false;  // each mailbox's change is filled in, the gone ones added
};

// A size as du -h prints it: bytes below 1024 as they are, else in K, M, G, T, P or E (powers of
// 1024), rounded up, with one decimal below 10.
std::string HumanSize(std::uint64_t bytes);

// A change as --human-readable prints it: "+" or "-" before the size, "0" for none.
std::string HumanChange(std::int64_t bytes);

// A text as a JSON string: valid UTF-8, control characters escaped.
std::string JsonString(std::string_view raw);

// TSV: account, folder, folders, files, size, one line each (fields as Field writes them, a
// missing number empty); the total line has no account and no folder, and "total" after its
// numbers, where du -c puts its label.
// CSV (RFC 4180): a UTF-8 byte-order mark, a header line, the same fields, CRLF line ends; a text
// field that begins with =, +, -, @, a tab, a CR or a NUL has a ' put before it, so that a
// spreadsheet shows it as text and never runs it. Numbers are written as they are.
// JSON: one object: dataDir, status, rows (account, folder, folders, files, size, path), error,
// and total (folders, files, size) when asked.
// Compared, each line gains the changes of folders, files and size and "new" or "gone" (TSV and
// CSV columns, a "change" object and "since" in JSON), and the total line sums the changes.
void Write(const Report& report, const ReportOptions& options,
           const std::optional<std::string>& error, std::ostream& out);

}  // namespace pelmora::census
