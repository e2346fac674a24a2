// What the census prints: the rows as the list held them, the status text, the data folder.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "scan/RowModel.h"

namespace pelmora::census {

// A row as the list held it: the caption the account; the sub-items folder, folder count, file
// count, size, as shown.
using ReportRow = Row;

struct Report {
  std::string dataDir;
  std::string status;
  Rows rows;
};

// One line per row: account, folder, folders, files, size, tab-separated; counts as plain digits,
// a missing cell empty; tab, line breaks and backslash escaped as \t, \n, \r, \\.
void WriteTsv(const Report& report, std::ostream& out);

// One field of a TSV line, escaped as WriteTsv escapes its cells.
std::string TsvField(std::string_view raw);

// One JSON object: dataDir, status, rows (account, folder, folders, files, size: a number or
// null), error (text or null).
void WriteJson(const Report& report, const std::optional<std::string>& error, std::ostream& out);

}  // namespace pelmora::census
