// The two counts of a mailbox folder: two walks of its tree, each after the path checks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "workers/Beside.h"

namespace pelmora {

// Folders, or files, at every depth below the folder (itself not counted). Throws the path
// check's Error first.
std::uint64_t CountFolders(const std::string& path);
std::uint64_t CountFiles(const std::string& path);

// Both counts as the scan takes them, for one mailbox folder. The file walk runs on an idle pool
// thread beside the folder walk, so the two walks take the time of one where a core is free (and
// either walk may lend subtrees to other idle pool threads); with no thread idle, it runs in
// Files(). Each count still has its own path check, in the same order. Main thread; not shared.
class MailBoxCounts {
 public:
  // Checks the path (throws its Error), then walks the folders while the files are walked beside.
  explicit MailBoxCounts(std::string path);
  // Waits for a file walk still running beside, whatever ended the counts.
  ~MailBoxCounts();
  MailBoxCounts(const MailBoxCounts&) = delete;
  MailBoxCounts& operator=(const MailBoxCounts&) = delete;

  std::uint64_t Folders() const { return folders_; }
  // Checks the path again (throws its Error), then the file count.
  std::uint64_t Files();

 private:
  const std::string path_;
  std::uint64_t folders_ = 0;
  std::uint64_t files_ = 0;  // written by the file walk until filesWalk_ has been waited for
  std::unique_ptr<Beside> filesWalk_;  // declared last: goes first, while the fields above live
};

}  // namespace pelmora
