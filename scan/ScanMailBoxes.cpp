#include "scan/ScanMailBoxes.h"

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/Errors.h"
#include "scan/CountFormat.h"
#include "scan/DataDir.h"
#include "scan/FolderList.h"
#include "scan/MailBoxJob.h"
#include "workers/HandOver.h"
#include "workers/OrderedMap.h"

namespace pelmora {

const char* const kFallbackDataDir = "C:\\Pelmora\\Data\\";

namespace {

constexpr const char* kDataFolderText = " データフォルダ：";
constexpr const char* kNoDataFolderText = " データフォルダが見つかりません。";

// How many mailboxes the jobs may run ahead of the row being made. Enough that the pool never
// waits for a window that paints its rows, few enough that their results stay small.
constexpr std::size_t kJobsAhead = 1024;

std::string CountText(std::uint64_t count, std::string_view separator) {
  return FormatCount(static_cast<std::int64_t>(count), separator).value_or(std::string());
}

}  // namespace

void ScanMailBoxes(MailBoxCensus& census, Registry& registry,
                   const std::optional<std::string>& givenDataDir) {
  CensusHost& host = census.Host();
  RowModel& rows = census.Rows();
  census.BeginScan();
  census.ClearResults();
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

  // The jobs read their own copy: a scan begun inside this one sets the census's data folder.
  const auto inputs = std::make_shared<const MailBoxInputs>(MailBoxInputs{
      census.DataDir(), ReadFolderList(census.FolderPath("Folder.lst")), census.WithHostPaths()});
  const std::size_t count = inputs->lines.size();
  host.Listed(count);
  const std::shared_ptr<folders::StopSignal> stop = census.ScanStop();
  // However the scan ends, the jobs still under way stop at their next folder.
  struct StopAtEnd {
    folders::StopSignal& stop;
    ~StopAtEnd() { stop.Set(); }
  } stopAtEnd{*stop};
  OrderedMap<MailBoxResult> jobs(
      count, kJobsAhead,
      [inputs, stop](std::size_t i, ClaimLimit& limit) {
        return CountMailBox(*inputs, i, limit, stop.get());
      },
      stop, [] { HandOver::Main().Nudge(); });
  const std::string& separator = census.Separator();
  for (std::size_t i = 0; i < count; ++i) {
    std::optional<MailBoxResult> taken;
    // The window answers while a slow mailbox is walked: its messages are handled meanwhile.
    while (!(taken = jobs.TryTake(i)))
      if (!census.Wait()) return;
    if (taken->abandoned) return;  // the scan has been stopped
    const MailBoxResult& box = census.Keep(std::move(*taken));
    if (box.fault || box.failed != CheckFailed::kNone) {
      // The row as far as it got: its caption and folder name, and its folder count when only
      // the file count's check failed.
      rows.Append(box.account);
      rows.AppendSubItem(box.line);
      if (box.fault) std::rethrow_exception(box.fault);
      if (box.failed == CheckFailed::kFileCount)
        rows.AppendSubItem(CountText(box.folders, separator));
      throw Error(box.error);
    }
    // Nothing is drawn before the repaint below: the whole row goes in as one block.
    rows.Append(Row(box.account, {box.line, CountText(box.folders, separator),
                                  CountText(box.files, separator), ""}));
    host.SetStatus(" " + box.line);
    host.RepaintList();
    // A newer scan or a close handled in there owns the census now: stop without touching it.
    if (!census.Pump()) return;
  }
  host.SetStatus(kDataFolderText + census.DataDir());
  host.RepaintStatus();

  for (std::size_t i = 0; i < count; ++i) {
    const MailBoxResult& box = census.Results()[i];
    census.StartWorker(static_cast<int>(i), box.path, box.bytes);
  }
}

}  // namespace pelmora
