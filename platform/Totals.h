// What a tree walk adds up, and the idle threads it may borrow: shared by the walk and the
// per-system listings beneath it.
#pragma once

#include <cstdint>
#include <functional>

namespace pelmora::folders {

// What a tree walk adds up.
enum class Measure {
  kFolders,  // entries with the folder attribute
  kFiles,    // entries without it
  kBytes,    // the apparent sizes of the entries without it
};

// Every measure of one walk; bytes only when the walk was asked for sizes.
struct Totals {
  std::uint64_t folders = 0;
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;

  Totals& operator+=(const Totals& other) {
    folders += other.folders;
    files += other.files;
    bytes += other.bytes;
    return *this;
  }
  bool operator==(const Totals&) const = default;
  std::uint64_t Of(Measure what) const {
    return what == Measure::kFolders ? folders : what == Measure::kFiles ? files : bytes;
  }
};

// Idle threads that a walk may hand whole subtrees to. Any thread.
class WalkHelpers {
 public:
  virtual ~WalkHelpers() = default;
  // Hands job to a thread that is idle now and returns true; returns false, leaving job with the
  // caller, when none is. Never queues the job behind other work, so a walk that waits for the
  // jobs it handed out cannot deadlock.
  virtual bool TryRun(std::function<void()>& job) = 0;
  // How many entries a walker counts itself before it offers subtrees. A hand-over wakes another
  // thread, which costs more than listing a small folder; most mailboxes are small, and a large
  // one passes the mark within its first folders.
  virtual std::uint64_t LendAfter() const { return 256; }
};

}  // namespace pelmora::folders
