// The mailbox scan: finds the data folder, reads Folder.lst, fills one row per mailbox with its
// account name, folder name and the two counts, then starts one size worker per mailbox.
// Main thread only.
#pragma once

#include <string>

#include "platform/Registry.h"

namespace pelmora {

// What the scan needs of its window (the Qt window, the Win32 window, or the headless census).
class ScanTarget {
 public:
  virtual ~ScanTarget() = default;
  virtual void ClearRows() = 0;
  virtual void AppendRow(const std::string& caption) = 0;
  virtual void AppendSubItem(const std::string& text) = 0;  // to the last row
  virtual void SetStatus(const std::string& text) = 0;      // status panel 0
  virtual void RepaintList() = 0;
  virtual void RepaintStatus() = 0;
  // Handles every waiting message (paint, input, timers, hand-overs). Returns false when this scan
  // must stop at once: a newer scan has started inside, or the window has been closed.
  virtual bool ProcessMessages() = 0;
  // The settings switch Debug / FDataDir; false when there is no settings object.
  virtual bool DebugSwitch() = 0;
  // Starts the size worker of row `index` for `folder`. May throw the thread-creation error.
  virtual void StartWorker(int index, const std::string& folder) = 0;
};

// The registry key and value that name the mail client's data folder.
inline constexpr const char* kDataDirKey = "Software\\RimArts\\B2\\Settings";
inline constexpr const char* kDataDirValue = "DataDir";

// The built-in folder used when DataDir is empty and the debug switch is on.
extern const char* const kFallbackDataDir;

// Runs one scan. dataDir is the window's FDataDir: set by the scan. Errors are thrown as Error
// with the system's own text and end the scan where they happen.
void ScanMailBoxes(ScanTarget& target, Registry& registry, std::string& dataDir);

}  // namespace pelmora
