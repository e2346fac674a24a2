#include "cli/History.h"

#include <cstdio>
#include <utility>

#include "cli/Json.h"
#include "cli/JsonText.h"
#include "cmdline/Answer.h"
#include "platform/Files.h"
#include "platform/Process.h"

namespace pelmora::census {

namespace {

std::string Number(const std::optional<std::uint64_t>& n) {
  return n ? std::to_string(*n) : "null";
}

// A number member that may be null; false when it is there and neither.
bool ReadNumber(const json::Value& object, std::string_view name,
                std::optional<std::uint64_t>& out) {
  const json::Value* value = object.Find(name);
  if (!value || value->kind == json::Value::Kind::kNull) return true;
  out = value->Unsigned();
  return out.has_value();
}

// Takes the text of a string member; false when there is none.
bool ReadText(json::Value& object, std::string_view name, std::string& out) {
  json::Value* value = object.Find(name);
  if (!value || value->kind != json::Value::Kind::kString) return false;
  out = std::move(value->text);
  return true;
}

// Days since 1970-01-01 of a civil date, and back (the proleptic Gregorian calendar).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

}  // namespace

SavedCensus ToSaved(const Report& report, std::string time) {
  SavedCensus census;
  census.time = std::move(time);
  census.version = std::string(cmdline::Version());
  census.dataDir = report.dataDir;
  census.mailBoxes.reserve(report.mailBoxes.size());
  for (const MailBox& box : report.mailBoxes) {
    if (box.since == MailBox::Since::kGone) continue;
    census.mailBoxes.push_back({box.folder.value_or(""), box.account, box.folders, box.files,
                                box.size, box.unreadable, box.error});
  }
  return census;
}

std::string HistoryLine(const SavedCensus& census) {
  std::string line;
  line.reserve(256 + census.mailBoxes.size() * 128);
  line += "{\"format\":\"pelmora-history\",\"version\":";
  line += std::to_string(kHistoryFormat);
  line += ",\"time\":";
  AppendJsonText(census.time, line);
  line += ",\"program\":";
  AppendJsonText(census.version, line);
  line += ",\"dataDir\":";
  AppendJsonText(census.dataDir, line);
  line += ",\"mailBoxes\":[";
  bool first = true;
  for (const SavedMailBox& box : census.mailBoxes) {
    line += first ? "{\"line\":" : ",{\"line\":";
    first = false;
    AppendJsonText(box.line, line);
    line += ",\"account\":";
    AppendJsonText(box.account, line);
    line += ",\"folders\":";
    line += Number(box.folders);
    line += ",\"files\":";
    line += Number(box.files);
    line += ",\"bytes\":";
    line += Number(box.bytes);
    line += ",\"unreadable\":[";
    for (std::size_t i = 0; i < box.unreadable.size(); ++i) {
      line += i ? ",{\"path\":" : "{\"path\":";
      AppendJsonText(box.unreadable[i].hostPath, line);
      line += ",\"reason\":";
      AppendJsonText(box.unreadable[i].reason, line);
      line += '}';
    }
    line += ']';
    if (!box.error.empty()) {
      line += ",\"error\":";
      AppendJsonText(box.error, line);
    }
    line += '}';
  }
  line += "]}\n";
  return line;
}

std::optional<SavedCensus> ParseHistoryLine(std::string_view line, std::string& problem) {
  std::optional<json::Value> value = json::Parse(line, problem);
  if (!value) return std::nullopt;
  const json::Value* format = value->Find("format");
  if (value->kind != json::Value::Kind::kObject || !format || format->text != "pelmora-history") {
    problem = "not a census";
    return std::nullopt;
  }
  const json::Value* version = value->Find("version");
  const std::optional<std::uint64_t> number = version ? version->Unsigned() : std::nullopt;
  if (!number || *number == 0) {
    problem = "no format version";
    return std::nullopt;
  }
  if (*number > static_cast<std::uint64_t>(kHistoryFormat)) {
    problem = "written in format " + std::to_string(*number) + " by a later version";
    return std::nullopt;
  }
  SavedCensus census;
  json::Value* boxes = value->Find("mailBoxes");
  if (!ReadText(*value, "time", census.time) || !ParseIsoTime(census.time) ||
      !ReadText(*value, "dataDir", census.dataDir) || !boxes ||
      boxes->kind != json::Value::Kind::kArray) {
    problem = "time, dataDir or mailBoxes missing";
    return std::nullopt;
  }
  ReadText(*value, "program", census.version);
  census.mailBoxes.reserve(boxes->items.size());
  for (json::Value& item : boxes->items) {
    SavedMailBox box;
    if (item.kind != json::Value::Kind::kObject || !ReadText(item, "line", box.line) ||
        !ReadText(item, "account", box.account) || !ReadNumber(item, "folders", box.folders) ||
        !ReadNumber(item, "files", box.files) || !ReadNumber(item, "bytes", box.bytes)) {
      problem = "a mailbox without its line, account or numbers";
      return std::nullopt;
    }
    if (json::Value* unreadable = item.Find("unreadable");
        unreadable && unreadable->kind == json::Value::Kind::kArray) {
      for (json::Value& entry : unreadable->items) {
        Unreadable u;
        ReadText(entry, "path", u.hostPath);
        ReadText(entry, "reason", u.reason);
        box.unreadable.push_back(std::move(u));
      }
    }
    ReadText(item, "error", box.error);
    census.mailBoxes.push_back(std::move(box));
  }
  return census;
}

bool ReadHistory(const std::string& path, History& history, std::string& error) {
  if (!files::Exists(path)) return true;
  std::vector<std::uint8_t> bytes;
  if (!files::ReadWholeFile(path, bytes, error)) return false;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::size_t number = 0;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++number;
    if (line.ends_with('\r')) line.remove_suffix(1);  // edited on Windows
    if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
    std::string problem;
    if (auto census = ParseHistoryLine(line, problem)) {
      history.censuses.push_back(std::move(*census));
    } else {
      history.skipped.push_back(path + ":" + std::to_string(number) + ": " + problem);
    }
  }
  return true;
}

bool AppendToHistory(const std::string& path, const SavedCensus& census, std::string& error) {
  const std::size_t slash = path.find_last_of(
#ifdef _WIN32
      "\\/"
#else
      "/"
#endif
  );
  if (slash != std::string::npos && slash > 0 && !files::CreateFolders(path.substr(0, slash))) {
    error = files::LastFailureText();
    return false;
  }
  std::vector<std::uint8_t> bytes;
  if (files::Exists(path) && !files::ReadWholeFile(path, bytes, error)) return false;
  // A last line that a hand left open is closed first, so that the new one stands alone.
  if (!bytes.empty() && bytes.back() != '\n') bytes.push_back('\n');
  const std::string line = HistoryLine(census);
  bytes.insert(bytes.end(), line.begin(), line.end());
  if (!files::ReplaceFile(path, bytes)) {
    error = files::LastFailureText();
    return false;
  }
  return true;
}

std::string DefaultHistoryPath() {
  const std::string folder = process::UserStateFolder();
  if (folder.empty()) return {};
#ifdef _WIN32
  return folder + "\\Pelmora\\history.jsonl";
#else
  return folder + "/pelmora/history.jsonl";
#endif
}

std::string IsoTime(std::int64_t seconds) {
  const std::int64_t days = (seconds >= 0 ? seconds : seconds - 86399) / 86400;
  const std::int64_t rest = seconds - days * 86400;
  std::int64_t y = 0;
  unsigned m = 0, d = 0;
  CivilFromDays(days, y, m, d);
  char text[128];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02lld:%02lld:%02lldZ",
                static_cast<long long>(y), m, d, static_cast<long long>(rest / 3600),
                static_cast<long long>(rest / 60 % 60), static_cast<long long>(rest % 60));
  return text;
}

std::optional<std::int64_t> ParseIsoTime(std::string_view text) {
  // "YYYY-MM-DDTHH:MM:SSZ", as IsoTime writes it.
  if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || text[19] != 'Z')
    return std::nullopt;
  const auto field = [text](std::size_t at, std::size_t n) -> std::optional<unsigned> {
    unsigned v = 0;
    for (std::size_t i = at; i < at + n; ++i) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      v = v * 10 + static_cast<unsigned>(text[i] - '0');
    }
    return v;
  };
  const auto y = field(0, 4), mo = field(5, 2), d = field(8, 2), h = field(11, 2),
             mi = field(14, 2), s = field(17, 2);
  if (!y || !mo || !d || !h || !mi || !s || *mo < 1 || *mo > 12 || *d < 1 || *d > 31 || *h > 23 ||
      *mi > 59 || *s > 60)
    return std::nullopt;
  return DaysFromCivil(*y, *mo, *d) * 86400 + std::int64_t{*h} * 3600 + std::int64_t{*mi} * 60 + *s;
}

std::string Ago(std::int64_t seconds) {
  if (seconds < 60) return "just now";
  const struct {
    std::int64_t length;
    const char* unit;
  } kUnits[] = {{std::int64_t{365} * 86400, "year"},
                {std::int64_t{30} * 86400, "month"},
                {std::int64_t{7} * 86400, "week"},
                {86400, "day"},
                {3600, "hour"},
                {60, "minute"}};
  for (const auto& [length, unit] : kUnits) {
    if (seconds >= length) {
      const std::int64_t n = seconds / length;
      return std::to_string(n) + " " + unit + (n == 1 ? "" : "s") + " ago";
    }
  }
  return "just now";
}

}  // namespace pelmora::census
