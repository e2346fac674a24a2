#include "scan/ScanMailBoxes.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/Profile.h"
#include "scan/CountAhead.h"
#include "scan/CountFormat.h"
#include "scan/Counts.h"
#include "scan/DataDir.h"
#include "scan/FolderList.h"

namespace pelmora {

const char* const kFallbackDataDir = "C:\\Pelmora\\Data\\";

namespace {

constexpr const char* kDataFolderText = " データフォルダ：";
constexpr const char* kNoDataFolderText = " データフォルダが見つかりません。";

std::string CountText(std::uint64_t count) {
  return FormatCount(static_cast<std::int64_t>(count)).value_or(std::string());
}

}  // namespace

void ScanMailBoxes(MailBoxCensus& census, Registry& registry,
                   const std::optional<std::string>& givenDataDir) {
  CensusHost& host = census.Host();
  RowModel& rows = census.Rows();
  census.BeginScan();
  rows.Clear();
  host.SetStatus("");
  census.SetDataDir(givenDataDir ? *givenDataDir : ReadDataDir(registry));
  if (census.DataDir().empty()) {
    if (!host.DebugSwitch()) {
      host.SetStatus(kNoDataFolderText);
      return;
    }
    census.SetDataDir(kFallbackDataDir);
  }
  host.SetStatus(kDataFolderText + census.DataDir());

  const FolderLines lines = ReadFolderList(census.FolderPath("Folder.lst"));
  host.Listed(lines.size());
  // The runners read their own copy: a scan begun inside this one sets the census's data folder.
  CountAhead ahead(
      lines.size(),
      [&lines, dir = census.DataDir()](std::size_t i) { return MailBoxFolder(dir, lines[i]); },
      census.ScanStop());
  // What each row's walk measured, for its size worker.
  std::vector<std::optional<std::uint64_t>> measured;
  measured.reserve(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string line(lines[i]);
    const std::string folder = census.FolderPath(line);
    rows.Append(profile::ReadString(folder + "\\MailBox.ini", "Account", "Name", ""));
    rows.AppendSubItem(line);
    MailBoxCounts counts(folder, ahead, i);
    rows.AppendSubItem(CountText(counts.Folders()));
    const std::uint64_t files = counts.Files();
    measured.push_back(counts.Bytes());
    host.SetStatus(" " + line);
    rows.AppendSubItem(CountText(files));
    rows.AppendSubItem("");
    host.RepaintList();
    // A newer scan or a close handled in there owns the census now: stop without touching it.
    if (!census.Pump()) return;
  }
  host.SetStatus(kDataFolderText + census.DataDir());
  host.RepaintStatus();

  for (std::size_t i = 0; i < lines.size(); ++i)
    census.StartWorker(static_cast<int>(i), census.FolderPath(lines[i]), measured[i]);
}

}  // namespace pelmora
