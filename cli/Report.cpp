#include "cli/Report.h"

#include <algorithm>
#include <cstdio>

#include "cli/Escape.h"
#include "platform/Text.h"

namespace pelmora::census {

namespace {

struct Sums {
  std::uint64_t folders = 0, files = 0, size = 0;
  std::int64_t folderChange = 0, fileChange = 0, sizeChange = 0;
};

Sums Sum(const std::vector<MailBox>& boxes) {
  Sums sums;
  for (const MailBox& box : boxes) {
    sums.folders += box.folders.value_or(0);
    sums.files += box.files.value_or(0);
    sums.size += box.size.value_or(0);
    sums.folderChange += box.change.folders.value_or(0);
    sums.fileChange += box.change.files.value_or(0);
    sums.sizeChange += box.change.size.value_or(0);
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
    case SortKey::kGrowth:
      // Largest growth first, the shrunk last; an unknown change after every known one.
      std::stable_sort(boxes.begin(), boxes.end(), [](const MailBox* a, const MailBox* b) {
        return a->change.size.has_value() && (!b->change.size || *a->change.size > *b->change.size);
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

}  // namespace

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

namespace {

template <typename N>
std::string JsonNumber(const std::optional<N>& n) {
  return n ? std::to_string(*n) : "null";
}

// A change of a count; --human-readable signs a growth as it does a size's.
std::string Change(const std::optional<std::int64_t>& n, bool human) {
  if (!n) return {};
  return (human && *n > 0 ? "+" : "") + std::to_string(*n);
}

std::string SizeChange(const std::optional<std::int64_t>& n, bool human) {
  if (!n) return {};
  return human ? HumanChange(*n) : std::to_string(*n);
}

const char* SinceText(MailBox::Since since) {
  switch (since) {
    case MailBox::Since::kNew:
      return "new";
    case MailBox::Since::kGone:
      return "gone";
    case MailBox::Since::kKept:
      break;
  }
  return "";
}

void WriteSeparated(const std::vector<const MailBox*>& boxes, const Report& report,
                    const ReportOptions& options, std::ostream& out) {
  const bool csv = options.format == Format::kCsv;
  const char separator = csv ? ',' : '\t';
  const char* const end = csv ? "\r\n" : "\n";
  const auto field = [csv](std::string_view raw) { return csv ? CsvField(raw) : Field(raw); };
  if (csv) {
    out << "\xEF\xBB\xBF"
        << "account,folder,folders,files,size";
    if (report.compared) out << ",folders change,files change,size change,since";
    out << end;
  }
  for (const MailBox* box : boxes) {
    out << field(box->account) << separator << (box->folder ? field(*box->folder) : "") << separator
        << Number(box->folders) << separator << Number(box->files) << separator
        << Size(box->size, options.human);
    if (report.compared) {
      out << separator << Change(box->change.folders, options.human) << separator
          << Change(box->change.files, options.human) << separator
          << SizeChange(box->change.size, options.human) << separator << SinceText(box->since);
    }
    out << end;
  }
  if (options.total) {
    const Sums sums = Sum(report.mailBoxes);
    out << separator << separator << sums.folders << separator << sums.files << separator
        << Size(sums.size, options.human);
    if (report.compared) {
      out << separator << Change(sums.folderChange, options.human) << separator
          << Change(sums.fileChange, options.human) << separator
          << SizeChange(sums.sizeChange, options.human) << separator;
    }
    // The label after the numbers, where du -c puts it.
    out << separator << "total" << end;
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
        << ",\"size\":" << JsonNumber(box.size) << ",\"path\":" << JsonString(box.path);
    if (report.compared) {
      out << ",\"change\":{\"folders\":" << JsonNumber(box.change.folders)
          << ",\"files\":" << JsonNumber(box.change.files)
          << ",\"size\":" << JsonNumber(box.change.size) << "},\"since\":"
          << (box.since == MailBox::Since::kKept ? "null" : JsonString(SinceText(box.since)));
    }
    out << "}";
  }
  out << "],\"error\":" << (error ? JsonString(*error) : "null");
  if (options.total) {
    const Sums sums = Sum(report.mailBoxes);
    out << ",\"total\":{\"folders\":" << sums.folders << ",\"files\":" << sums.files
        << ",\"size\":" << sums.size;
    if (report.compared) {
      out << ",\"change\":{\"folders\":" << sums.folderChange << ",\"files\":" << sums.fileChange
          << ",\"size\":" << sums.sizeChange << "}";
    }
    out << "}";
  }
  out << "}\n";
}

}  // namespace

// Rounds up at every step: 1025 is 1.1K. Below ten units it shows one decimal, from there on whole
// units, so 10240 is 10K.
std::string HumanSize(std::uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes);
  constexpr char kUnits[] = "KMGTPE";
  // Tenths of the unit, rounded up, in 128 bits so that no size overflows.
  __extension__ using Wide = unsigned __int128;
  Wide unit = 1024;
  for (int u = 0;; ++u, unit *= 1024) {
    // Skips units that are too small. Index 5, E, is the last, and 64 bits hold less than 16E, so
    // the loop ends there at the latest.
    if (u < 5 && bytes >= unit * 1024) continue;
    const Wide tenths = (Wide{bytes} * 10 + unit - 1) / unit;
    if (tenths < 100) {
      return std::to_string(static_cast<unsigned>(tenths / 10)) + "." +
             std::to_string(static_cast<unsigned>(tenths % 10)) + kUnits[u];
    }
    const Wide whole = (Wide{bytes} + unit - 1) / unit;
    // 1048575 bytes are one short of 1M and round to 1024K, so the next unit takes over.
    if (whole >= 1024 && u < 5) continue;  // rounded up into the next unit: "1.0M"
    return std::to_string(static_cast<std::uint64_t>(whole)) + kUnits[u];
  }
}

std::string HumanChange(std::int64_t bytes) {
  if (bytes == 0) return "0";
  const auto magnitude = bytes < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(bytes)
                                   : static_cast<std::uint64_t>(bytes);
  return (bytes < 0 ? "-" : "+") + HumanSize(magnitude);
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
