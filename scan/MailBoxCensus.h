// One census of the mail client's mailboxes: the data folder, the rows, the number of the latest
// scan, and the size workers' landing. ScanMailBoxes fills it; the window (TPelmoraMain) and the
// headless census each own one and lend it only a slim host. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/Walk.h"
#include "scan/MailBoxResult.h"
#include "scan/RowModel.h"
#include "workers/FileSystem.h"
#include "workers/SizeLanding.h"
#include "workers/Sub.h"

namespace pelmora {

// What a census needs of the program that holds it.
class CensusHost {
 public:
  virtual void SetStatus(const std::string& text) = 0;  // status panel 0
  virtual void RepaintStatus() = 0;
  virtual void RepaintList() = 0;
  // Handles every waiting message (paint, input, timers, hand-overs). False when the census must
  // stop at once because the host has gone away under it (the window's close query has run).
  virtual bool ProcessMessages() = 0;
  // Waits until a message or a hand-over arrives (or HandOver::Nudge is called), then handles
  // every waiting message as ProcessMessages does. While a row waits for its mailbox's job.
  virtual bool WaitForMessages() = 0;
  // The settings switch Debug / FDataDir; false when there is no settings object.
  virtual bool DebugSwitch() = 0;
  // How many mailboxes Folder.lst lists, once the scan has read it (for a progress display).
  virtual void Listed(std::size_t /*mailBoxes*/) {}

 protected:
  ~CensusHost() = default;
};

// A mailbox folder's path: the data folder followed by its Folder.lst line, as it stands (no
// separator is put between). Any thread.
std::string MailBoxFolder(std::string_view dataDir, std::string_view line);

class MailBoxCensus : private SizeLanding {
 public:
  // The host must outlive the census.
  explicit MailBoxCensus(CensusHost& host);
  virtual ~MailBoxCensus();
  MailBoxCensus(const MailBoxCensus&) = delete;
  MailBoxCensus& operator=(const MailBoxCensus&) = delete;

  CensusHost& Host() { return FHost; }
  RowModel& Rows() { return FRows; }
  const RowModel& Rows() const { return FRows; }
  // The data folder the latest scan read (empty when there was none).
  const std::string& DataDir() const { return FDataDir; }
  // MailBoxFolder of the census's data folder.
  std::string FolderPath(std::string_view line) const { return MailBoxFolder(FDataDir, line); }
  int Scan() const { return FScan; }

  // What the latest scan found, one result per row made, in row order; each row's texts are
  // formatted from its result.
  const std::deque<MailBoxResult>& Results() const { return FResults; }
  // The results themselves, leaving none (for a reader that outlives the census).
  std::deque<MailBoxResult> TakeResults() { return std::exchange(FResults, {}); }
  // A scan's first step: no results, no rows.
  void ClearResults();
  // Keeps the next row's result; returns it as kept.
  MailBoxResult& Keep(MailBoxResult result);
  // Whether the scans look up each mailbox's host path (the census program's JSON report).
  bool WithHostPaths() const { return FHostPaths; }
  void SetWithHostPaths(bool on) { FHostPaths = on; }

  // The service the size workers use; null (none) stops every later worker at once.
  void SetFileSystem(std::shared_ptr<IFileSystem3> fileSystem) {
    FFileSystem = std::move(fileSystem);
  }

  // Makes the next scan the latest: an older one stops at its next pump, its walks ahead stop at
  // their next folder, and its workers' sizes no longer land.
  void BeginScan();
  // The user's thousands separator as the latest scan began: its rows and sizes are shown with it.
  const std::string& Separator() const { return FSeparator; }
  // The latest scan's stop signal for the walks it runs ahead of its rows: set when a newer scan
  // begins (which runs inside the older one's pump, and needs the pool) or the census goes.
  const std::shared_ptr<folders::StopSignal>& ScanStop() const { return FScanStop; }
  void SetDataDir(std::string dataDir) { FDataDir = std::move(dataDir); }
  // The host's pump. False when this scan must stop: a scan begun in there, or the host's word.
  bool Pump();
  // The host's wait for messages, with the same answer as Pump.
  bool Wait();
  // Starts the size worker of `row` for `folder` in the latest scan; `measured` is the size the
  // row's count walk found, which the worker shows rather than walking the folder again. Throws
  // the thread-creation error when it cannot.
  virtual void StartWorker(int row, const std::string& folder,
                           std::optional<std::uint64_t> measured);
  // Where the census's workers land their sizes: cut when the census goes.
  const LandingHandle& Landing() const { return FLanding; }

 private:
  // The size text of `bytes` into the row's size cell, while `scan` is the latest and the row
  // still has that cell.
  void LandSize(int scan, std::int32_t row, std::int64_t bytes) override;

  CensusHost& FHost;
  RowModel FRows;
  std::string FDataDir;
  // The census's own reference to the service; each worker holds its own.
  std::shared_ptr<IFileSystem3> FFileSystem;
  int FScan = 0;
  std::shared_ptr<folders::StopSignal> FScanStop;
  std::deque<MailBoxResult> FResults;
  std::string FSeparator;
  bool FHostPaths = false;
  LandingHandle FLanding{*this};
};

}  // namespace pelmora
