#include "cli/Report.h"

#include <cstdio>

#include "platform/Text.h"

namespace pelmora::census {

namespace {

// The shown count without its thousands separators; "" for an empty or missing cell.
std::string Digits(const ReportRow& row, int index) {
  std::string digits;
  for (const char c : row.SubItem(index))
    if ((c >= '0' && c <= '9') || c == '-') digits += c;
  return digits;
}

// The backslash escape of a character both formats escape the same way; nullptr for others.
const char* CommonEscape(char c) {
  switch (c) {
    case '\t':
      return "\\t";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\\':
      return "\\\\";
    default:
      return nullptr;
  }
}

// Output is UTF-8 even where the text holds a host folder's name that is not.
std::string EscapeTsv(std::string_view raw) {
  std::string out;
  for (const char c : text::ValidUtf8(raw)) {
    if (const char* escaped = CommonEscape(c))
      out += escaped;
    else
      out += c;
  }
  return out;
}

std::string JsonString(std::string_view raw) {
  std::string out = "\"";
  for (const char c : text::ValidUtf8(raw)) {
    if (const char* escaped = CommonEscape(c)) {
      out += escaped;
    } else if (c == '"') {
      out += "\\\"";
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char unit[8];
      std::snprintf(unit, sizeof unit, "\\u%04x", static_cast<unsigned>(c));
      out += unit;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string JsonNumber(const std::string& digits) {
  return digits.empty() ? "null" : digits;
}

}  // namespace

std::string TsvField(std::string_view raw) {
  return EscapeTsv(raw);
}

void WriteTsv(const Report& report, std::ostream& out) {
  for (const ReportRow& row : report.rows) {
    out << EscapeTsv(row.Caption()) << '\t' << EscapeTsv(row.SubItem(0)) << '\t' << Digits(row, 1)
        << '\t' << Digits(row, 2) << '\t' << Digits(row, 3) << '\n';
  }
}

void WriteJson(const Report& report, const std::optional<std::string>& error, std::ostream& out) {
  out << "{\"dataDir\":" << JsonString(report.dataDir)
      << ",\"status\":" << JsonString(report.status) << ",\"rows\":[";
  for (std::size_t i = 0; i < report.rows.size(); ++i) {
    const ReportRow& row = report.rows[i];
    out << (i ? "," : "") << "\n{\"account\":" << JsonString(row.Caption())
        << ",\"folder\":" << (row.SubItemCount() == 0 ? "null" : JsonString(row.SubItem(0)))
        << ",\"folders\":" << JsonNumber(Digits(row, 1))
        << ",\"files\":" << JsonNumber(Digits(row, 2)) << ",\"size\":" << JsonNumber(Digits(row, 3))
        << "}";
  }
  out << "],\"error\":" << (error ? JsonString(*error) : "null") << "}\n";
}

}  // namespace pelmora::census
