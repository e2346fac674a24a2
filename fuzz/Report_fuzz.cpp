// The census's report writers over any names and numbers: a TSV line keeps its four tabs, a CSV
// record its five fields, the JSON is well formed, and no output holds a control character
// beyond its own line and field breaks.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "cli/Escape.h"
#include "cli/Report.h"
#include "platform/Text.h"

namespace {

using namespace pelmora;
using namespace pelmora::census;

// Takes the input apart: texts end at a 0xFF byte, numbers are the next eight bytes.
struct Input {
  std::string_view rest;
  std::string Text() {
    const std::size_t end = std::min(rest.find('\xFF'), rest.size());
    std::string text(rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
    return text;
  }
  std::optional<std::uint64_t> Number() {
    if (rest.empty()) return std::nullopt;
    const bool missing = (rest.front() & 7) == 0;
    rest.remove_prefix(1);
    std::uint64_t n = 0;
    std::memcpy(&n, rest.data(), std::min(rest.size(), sizeof n));
    rest.remove_prefix(std::min(rest.size(), sizeof n));
    if (missing) return std::nullopt;
    return (n & 1) ? n : n % 100000;
  }
};

// No control character but those listed, and none of C1 in its UTF-8 form.
bool OnlyControls(std::string_view text, std::string_view allowed) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (ControlAt(text, i) != 0 && allowed.find(text[i]) == std::string_view::npos) return false;
  }
  return true;
}

// The fields of one CSV record (RFC 4180), or -1 when it is not one.
int CsvFields(std::string_view record) {
  int fields = 1;
  bool quoted = false;
  for (std::size_t i = 0; i < record.size(); ++i) {
    const char c = record[i];
    if (quoted) {
      if (c == '"' && i + 1 < record.size() && record[i + 1] == '"') {
        ++i;
      } else if (c == '"') {
        quoted = false;
        if (i + 1 < record.size() && record[i + 1] != ',') return -1;
      }
    } else if (c == '"') {
      if (i != 0 && record[i - 1] != ',') return -1;
      quoted = true;
    } else if (c == ',') {
      ++fields;
    }
  }
  return quoted ? -1 : fields;
}

// A JSON value at text[at], moved past; false when it is not one. Only what the report writes:
// objects, arrays, strings, whole numbers and null.
bool JsonValue(std::string_view text, std::size_t& at, int depth = 0) {
  const auto skip = [&] {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\n')) ++at;
  };
  skip();
  if (at >= text.size() || depth > 8) return false;
  const char c = text[at];
  if (c == '"') {
    for (++at; at < text.size(); ++at) {
      const auto u = static_cast<unsigned char>(text[at]);
      if (u < 0x20) return false;
      if (text[at] == '"') {
        ++at;
        return true;
      }
      if (text[at] != '\\') continue;
      if (++at >= text.size()) return false;
      if (text[at] == 'u') {
        for (int k = 0; k < 4; ++k)
          if (++at >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[at])))
            return false;
      } else if (std::string_view("\"\\/bfnrt").find(text[at]) == std::string_view::npos) {
        return false;
      }
    }
    return false;
  }
  if (c == '{' || c == '[') {
    const char close = c == '{' ? '}' : ']';
    ++at;
    skip();
    if (at < text.size() && text[at] == close) return ++at, true;
    for (;;) {
      if (c == '{') {
        if (!JsonValue(text, at, depth + 1)) return false;
        skip();
        if (at >= text.size() || text[at++] != ':') return false;
      }
      if (!JsonValue(text, at, depth + 1)) return false;
      skip();
      if (at >= text.size()) return false;
      if (text[at] == close) return ++at, true;
      if (text[at++] != ',') return false;
    }
  }
  if (text.substr(at).starts_with("null")) return at += 4, true;
  const std::size_t start = at;
  while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
  return at > start;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in{std::string_view(reinterpret_cast<const char*>(data), size)};
  const unsigned char flags = size ? data[0] : 0;
  Report report;
  report.dataDir = in.Text();
  report.status = in.Text();
  while (!in.rest.empty() && report.mailBoxes.size() < 16) {
    MailBox box;
    box.account = in.Text();
    std::string folder = in.Text();
    if (!folder.empty() && folder[0] == '\x01') {
      box.folder = std::nullopt;
    } else {
      box.folder = std::move(folder);
    }
    box.folders = in.Number();
    box.files = in.Number();
    box.size = in.Number();
    box.path = in.Text();
    report.mailBoxes.push_back(std::move(box));
  }
  const std::optional<std::string> error =
      (flags & 1) ? std::optional<std::string>(in.Text()) : std::nullopt;
  ReportOptions options;
  options.total = (flags & 2) != 0;
  options.human = (flags & 4) != 0;
  options.sort = static_cast<SortKey>((flags >> 3) % 6);
  const std::size_t lines = report.mailBoxes.size() + (options.total ? 1 : 0);

  for (const Format format : {Format::kTsv, Format::kCsv, Format::kJson}) {
    options.format = format;
    std::ostringstream out;
    Write(report, options, error, out);
    const std::string text = out.str();
    PELMORA_FUZZ_CHECK(fuzz::IsUtf8(text));
    if (format == Format::kTsv) {
      PELMORA_FUZZ_CHECK(OnlyControls(text, "\t\n"));
      std::size_t count = 0;
      for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos;
           at = end + 1) {
        const std::string_view line = std::string_view(text).substr(at, end - at);
        // The total line carries its label in one field more, after its numbers.
        const bool total = options.total && count + 1 == lines;
        PELMORA_FUZZ_CHECK(std::count(line.begin(), line.end(), '\t') == (total ? 5 : 4));
        ++count;
      }
      PELMORA_FUZZ_CHECK(count == lines && (text.empty() || text.back() == '\n'));
    } else if (format == Format::kCsv) {
      PELMORA_FUZZ_CHECK(OnlyControls(text, "\r\n"));
      PELMORA_FUZZ_CHECK(text.starts_with("\xEF\xBB\xBF"));
      std::size_t count = 0;
      for (std::size_t at = 3, end; (end = text.find("\r\n", at)) != std::string::npos;
           at = end + 2) {
        const std::string_view record = std::string_view(text).substr(at, end - at);
        PELMORA_FUZZ_CHECK(record.find('\n') == std::string_view::npos);
        const bool total = options.total && count == lines;  // the header counts first
        PELMORA_FUZZ_CHECK(CsvFields(record) == (total ? 6 : 5));
        ++count;
      }
      PELMORA_FUZZ_CHECK(count == lines + 1);  // and the header
    } else {
      PELMORA_FUZZ_CHECK(OnlyControls(text, "\n"));
      std::size_t at = 0;
      PELMORA_FUZZ_CHECK(JsonValue(text, at));
      PELMORA_FUZZ_CHECK(text.substr(at) == "\n");
    }
  }
  return 0;
}
