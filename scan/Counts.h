// The two counts of a mailbox folder, after the path checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/Walk.h"

namespace pelmora {

class CountAhead;

// What one walk of a mailbox folder's tree found: both counts and the sizes of its files, which
// its size worker shows rather than walking the tree again. listed: the folder itself could be
// listed and the walk was not stopped; otherwise every total is 0.
struct MailBoxWalk {
  folders::Totals totals;
  bool listed = false;
};

// One walk of a mailbox folder's tree for both counts and the sizes, lending subtrees to idle pool
// threads. No path check; a folder that cannot be listed counts nothing, and neither does a walk
// stopped through `stop` or one that `gate` does not let go on.
MailBoxWalk WalkCounts(const std::string& path, const folders::StopSignal* stop = nullptr,
                       const folders::StartGate& gate = nullptr);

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
  // The sizes of the files below the folder, as its walk found them; none when the folder could
  // not be listed.
  std::optional<std::uint64_t> Bytes() const { return bytes_; }

 private:
  void Keep(const MailBoxWalk& walk);

  const std::string path_;
  std::uint64_t folders_ = 0;
  std::uint64_t files_ = 0;
  std::optional<std::uint64_t> bytes_;
};

}  // namespace pelmora
