#include "scan/ScanMailBoxes.h"

#include <cstdint>
#include <string_view>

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

// A mailbox folder's path: the data folder followed by its Folder.lst line.
std::string FolderPath(const std::string& dataDir, std::string_view line) {
  return std::string(dataDir).append(line);
}

}  // namespace

void ScanMailBoxes(ScanTarget& target, Registry& registry, std::string& dataDir) {
  target.ClearRows();
  target.SetStatus("");
  dataDir = ReadDataDir(registry);
  if (dataDir.empty()) {
    if (!target.DebugSwitch()) {
      target.SetStatus(kNoDataFolderText);
      return;
    }
    dataDir = kFallbackDataDir;
  }
  target.SetStatus(kDataFolderText + dataDir);

  const FolderLines lines = ReadFolderList(dataDir + "Folder.lst");
  CountAhead ahead(lines.size(),
                   [&lines, dir = dataDir](std::size_t i) { return FolderPath(dir, lines[i]); });
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string line(lines[i]);
    const std::string folder = FolderPath(dataDir, line);
    target.AppendRow(profile::ReadString(folder + "\\MailBox.ini", "Account", "Name", ""));
    target.AppendSubItem(line);
    MailBoxCounts counts(folder, ahead, i);
    target.AppendSubItem(CountText(counts.Folders()));
    const std::uint64_t files = counts.Files();
    target.SetStatus(" " + line);
    target.AppendSubItem(CountText(files));
    target.AppendSubItem("");
    target.RepaintList();
    // A newer scan or a close handled in there owns the window now: stop without touching it.
    if (!target.ProcessMessages()) return;
  }
  target.SetStatus(kDataFolderText + dataDir);
  target.RepaintStatus();

  for (std::size_t i = 0; i < lines.size(); ++i)
    target.StartWorker(static_cast<int>(i), FolderPath(dataDir, lines[i]));
}

}  // namespace pelmora
