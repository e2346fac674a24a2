#include "cli/Report.h"

#include <algorithm>
#include <cstdio>

#include "cli/Escape.h"
#include "platform/Text.h"

namespace pelmora::census {

namespace {

struct Sums {
  std::uint64_t folders = 0, files = 0, size = 0;
};

Sums Sum(const std::vector<MailBox>& boxes) {
  Sums sums;
  for (const MailBox& box : boxes) {
    sums.folders += box.folders.value_or(0);
    sums.files += box.files.value_or(0);
    sums.size += box.size.value_or(0);
  }
  return sums;
}

std::vector<const MailBox*> Sorted(const Report& report, SortKey key) {
  std::vector<const MailBox*> boxes;
  boxes.reserve(report.mailBoxes.size());
  for (const MailBox& box : report.mailBoxes) boxes.push_back(&box);
  using Number = std::optional<std::uint64_t> MailBox::*;
  const auto byNumber = [&boxes](Number number) {
    // Descending; a missing number after every known one.
    std::stable_sort(boxes.begin(), boxes.end(), [number](const MailBox* a, const MailBox* b) {
      return (a->*number).has_value() && (!(b->*number) || *(a->*number) > *(b->*number));
    });
  };
  switch (key) {
    case SortKey::kListOrder:
      break;
    case SortKey::kSize:
      byNumber(&MailBox::size);
      break;
    case SortKey::kFiles:
      byNumber(&MailBox::files);
      break;
    case SortKey::kFolders:
      byNumber(&MailBox::folders);
      break;
    case SortKey::kFolder:
      std::stable_sort(boxes.begin(), boxes.end(), [](const MailBox* a, const MailBox* b) {
        return a->folder.value_or("") < b->folder.value_or("");
      });
      break;
    case SortKey::kAccount:
      std::stable_sort(boxes.begin(), boxes.end(),
                       [](const MailBox* a, const MailBox* b) { return a->account < b->account; });
      break;
  }
  return boxes;
}

std::string Number(const std::optional<std::uint64_t>& n) {
  return n ? std::to_string(*n) : std::string();
}

std::string Size(const std::optional<std::uint64_t>& n, bool human) {
  if (!n) return {};
  return human ? HumanSize(*n) : std::to_string(*n);
}

// A text from the mail client's files as a CSV field. One that begins as a spreadsheet formula
// would (=, +, -, @, or a tab, CR or NUL before one) gets a leading ', which makes the cell text:
// quoting alone does not stop a spreadsheet from running "=HYPERLINK(...)". Then RFC 4180: quoted
// when it holds a comma or a quote (line breaks are escaped already).
std::string CsvField(std::string_view raw) {
  constexpr std::string_view kFormulaStart("=+-@\t\r\0", 7);
  std::string field = Field(raw);
  if (!raw.empty() && kFormulaStart.find(raw.front()) != std::string_view::npos)
    field.insert(0, 1, '\'');
  if (field.find_first_of(",\"") == std::string::npos) return field;
  std::string quoted = "\"";
  for (const char c : field) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string JsonString(std::string_view raw) {
  std::string out = "\"";
  const std::string text = text::ValidUtf8(raw);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t control = ControlAt(text, i);
    char unit[8];
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (control != 0) {
      const unsigned code = control == 2 ? static_cast<unsigned char>(text[++i]) : c;
      std::snprintf(unit, sizeof unit, "\\u%04x", code);
      out += unit;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string JsonNumber(const std::optional<std::uint64_t>& n) {
  return n ? std::to_string(*n) : "null";
}

void WriteSeparated(const std::vector<const MailBox*>& boxes, const Report& report,
                    const ReportOptions& options, std::ostream& out) {
  const bool csv = options.format == Format::kCsv;
  const char separator = csv ? ',' : '\t';
  const char* const end = csv ? "\r\n" : "\n";
  const auto field = [csv](std::string_view raw) { return csv ? CsvField(raw) : Field(raw); };
  if (csv)
    out << "\xEF\xBB\xBF"
        << "account,folder,folders,files,size" << end;
  for (const MailBox* box : boxes) {
    out << field(box->account) << separator << (box->folder ? field(*box->folder) : "") << separator
        << Number(box->folders) << separator << Number(box->files) << separator
        << Size(box->size, options.human) << end;
  }
  if (options.total) {
    const Sums sums = Sum(report.mailBoxes);
    out << separator << separator << sums.folders << separator << sums.files << separator
        << Size(sums.size, options.human) << separator << "total" << end;
  }
}

void WriteJson(const std::vector<const MailBox*>& boxes, const Report& report,
               const ReportOptions& options, const std::optional<std::string>& error,
               std::ostream& out) {
  out << "{\"dataDir\":" << JsonString(report.dataDir)
      << ",\"status\":" << JsonString(report.status) << ",\"rows\":[";
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const MailBox& box = *boxes[i];
    out << (i ? "," : "") << "\n{\"account\":" << JsonString(box.account)
        << ",\"folder\":" << (box.folder ? JsonString(*box.folder) : "null")
        << ",\"folders\":" << JsonNumber(box.folders) << ",\"files\":" << JsonNumber(box.files)
        << ",\"size\":" << JsonNumber(box.size) << ",\"path\":" << JsonString(box.path) << "}";
  }
  out << "],\"error\":" << (error ? JsonString(*error) : "null");
  if (options.total) {
    const Sums sums = Sum(report.mailBoxes);
    out << ",\"total\":{\"folders\":" << sums.folders << ",\"files\":" << sums.files
        << ",\"size\":" << sums.size << "}";
  }
  out << "}\n";
}

}  // namespace

std::string HumanSize(std::uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes);
  constexpr char kUnits[] = "KMGTPE";
  // Tenths of the unit, rounded up, in 128 bits so that no size overflows.
  __extension__ using Wide = unsigned __int128;
  Wide unit = 1024;
  for (int u = 0;; ++u, unit *= 1024) {
    if (u < 5 && bytes >= unit * 1024) continue;
    const Wide tenths = (Wide{bytes} * 10 + unit - 1) / unit;
    if (tenths < 100) {
      return std::to_string(static_cast<unsigned>(tenths / 10)) + "." +
             std::to_string(static_cast<unsigned>(tenths % 10)) + kUnits[u];
    }
    const Wide whole = (Wide{bytes} + unit - 1) / unit;
    if (whole >= 1024 && u < 5) continue;  // rounded up into the next unit: "1.0M"
    return std::to_string(static_cast<std::uint64_t>(whole)) + kUnits[u];
  }
}

void Write(const Report& report, const ReportOptions& options,
           const std::optional<std::string>& error, std::ostream& out) {
  std::vector<const MailBox*> boxes = Sorted(report, options.sort);
  if (options.reverse) std::reverse(boxes.begin(), boxes.end());
  if (options.format == Format::kJson) {
    WriteJson(boxes, report, options, error, out);
  } else {
    WriteSeparated(boxes, report, options, out);
  }
}

}  // namespace pelmora::census
