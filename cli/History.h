// The census history: one JSON line per saved census, appended to a file that tail, jq and a
// spreadsheet import can read. The format is docs/history.md's; kHistoryFormat is its version.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Report.h"

namespace pelmora::census {

inline constexpr int kHistoryFormat = 1;

struct SavedMailBox {
  std::string line;     // the Folder.lst line
  std::string account;  // "" when none
  std::optional<std::uint64_t> folders, files, bytes;
  std::vector<Unreadable> unreadable;
  std::string error;  // the check's error that stopped the row, if any
};

struct SavedCensus {
  std::string time;     // UTC, "2027-01-02T16:53:56Z"
  std::string version;  // the program's
  std::string dataDir;
  std::vector<SavedMailBox> mailBoxes;
};

// The census as a history keeps it.
SavedCensus ToSaved(const Report& report, std::string time);

// One history line, its line feed included.
std::string HistoryLine(const SavedCensus& census);

// A history line back; none, with problem set, when it is damaged or of a later format.
std::optional<SavedCensus> ParseHistoryLine(std::string_view line, std::string& problem);

struct History {
  std::vector<SavedCensus> censuses;  // in the file's order, oldest first
  std::vector<std::string> skipped;   // one "PATH:LINE: why" for each damaged line
};

// Reads the history file at path (as the program forms it). A missing file is an empty history.
// False, with error set to the system's text, when the file cannot be read.
bool ReadHistory(const std::string& path, History& history, std::string& error);

// Appends census to the history file at path, making its folder when missing. The file is
// replaced whole (a new file beside it, renamed over it), so that a write that fails leaves it as
// it was; false then, with error set to the system's text.
bool AppendToHistory(const std::string& path, const SavedCensus& census, std::string& error);

// Where the history is kept when no file is named: $XDG_STATE_HOME/pelmora/history.jsonl on
// Linux, %LOCALAPPDATA%\Pelmora\history.jsonl on Windows; "" when the system names no such folder.
std::string DefaultHistoryPath();

// Seconds since 1970 as UTC ISO 8601 ("2027-01-02T16:53:56Z"), and back (none when the text is
// not of that form).
std::string IsoTime(std::int64_t seconds);
std::optional<std::int64_t> ParseIsoTime(std::string_view text);

// How long ago, as a person says it: "just now", "5 minutes ago", "3 days ago".
std::string Ago(std::int64_t seconds);

}  // namespace pelmora::census
