// The two counts of a mailbox folder, after the path checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Walk.h"

namespace pelmora {

class CountAhead;

// One walk of a mailbox folder's tree for both counts, lending subtrees to idle pool threads. No
// path check; a folder that cannot be listed counts nothing, and neither does a walk stopped
// through `stop`.
folders::Totals WalkCounts(const std::string& path, const folders::StopSignal* stop = nullptr);

// Folders, or files, at every depth below the folder (itself not counted). Throws the path
// check's Error first.
std::uint64_t CountFolders(const std::string& path);
std::uint64_t CountFiles(const std::string& path);

// Both counts as the scan takes them, for one mailbox folder: one walk of its tree counts folders
// and files alike (either kind is known from the listing alone), lending subtrees to idle pool
// threads. Each count still has its own path check, in the same order.
class MailBoxCounts {
 public:
  // Checks the path (throws its Error), then walks the tree.
  explicit MailBoxCounts(std::string path);
  // Checks the path (throws its Error), then takes mailbox `index`'s walk from ahead.
  MailBoxCounts(std::string path, CountAhead& ahead, std::size_t index);

  std::uint64_t Folders() const { return folders_; }
  // Checks the path again (throws its Error), then the file count.
  std::uint64_t Files() const;

 private:
  void Keep(const folders::Totals& totals);

  const std::string path_;
  std::uint64_t folders_ = 0;
  std::uint64_t files_ = 0;
};

}  // namespace pelmora
