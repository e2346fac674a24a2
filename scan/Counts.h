// The two counts of a mailbox folder: two walks of its tree, each after the path checks.
#pragma once

#include <cstdint>
#include <string>
#include <thread>

namespace pelmora {

// Folders, or files, at every depth below the folder (itself not counted). Throws the path
// check's Error first.
std::uint64_t CountFolders(const std::string& path);
std::uint64_t CountFiles(const std::string& path);

// Both counts as the scan takes them, for one mailbox folder. The file walk runs on a second
// thread beside the folder walk, so the two walks take the time of one where a core is free;
// each count still has its own path check, in the same order. Main thread; not shared.
class MailBoxCounts {
 public:
  // Checks the path (throws its Error), then walks the folders while the files are walked beside.
  explicit MailBoxCounts(std::string path);
  ~MailBoxCounts();
  MailBoxCounts(const MailBoxCounts&) = delete;
  MailBoxCounts& operator=(const MailBoxCounts&) = delete;

  std::uint64_t Folders() const { return folders_; }
  // Checks the path again (throws its Error), then the file count.
  std::uint64_t Files();

 private:
  const std::string path_;
  std::uint64_t folders_ = 0;
  std::uint64_t files_ = 0;  // written by filesWalk_ until it is joined
  std::thread filesWalk_;
};

}  // namespace pelmora
