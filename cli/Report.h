// What the census prints: one line per mailbox as TSV, CSV or JSON, sorted and totalled as asked.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace pelmora::census {

enum class Format { kTsv, kCsv, kJson };

// Numbers sort descending, texts ascending by their bytes; equal lines keep Folder.lst's order.
enum class SortKey { kListOrder, kSize, kFiles, kFolders, kFolder, kAccount };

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
};

struct Report {
  std::string dataDir;
  std::string status;
  std::vector<MailBox> mailBoxes;
};

// A size as du -h prints it: bytes below 1024 as they are, else in K, M, G, T, P or E (powers of
// 1024), rounded up, with one decimal below 10.
std::string HumanSize(std::uint64_t bytes);

// TSV: account, folder, folders, files, size, one line each (fields as Field writes them, a
// missing number empty); the total line has no account and no folder, and "total" after its
// numbers, where du -c puts its label.
// CSV (RFC 4180): a UTF-8 byte-order mark, a header line, the same fields, CRLF line ends; a text
// field that begins with =, +, -, @, a tab, a CR or a NUL has a ' put before it, so that a
// spreadsheet shows it as text and never runs it. Numbers are written as they are.
// JSON: one object: dataDir, status, rows (account, folder, folders, files, size, path), error,
// and total (folders, files, size) when asked.
void Write(const Report& report, const ReportOptions& options,
           const std::optional<std::string>& error, std::ostream& out);

}  // namespace pelmora::census
