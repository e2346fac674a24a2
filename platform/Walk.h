// The tree walk, as the counts and the size service need it. Paths are the program's own (Windows
// style, or host paths on POSIX); the POSIX layer maps them through files::HostPath. Every function
// is safe to call from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/Totals.h"

namespace pelmora::folders {

// Told of each folder or file below a walk's start folder that the walk could not read (the start
// folder itself is its caller's to check): its host path and the system's reason, in the user's
// language. Called on any of the walk's threads, several at once. What cannot be read
// is still skipped; the totals do not change for a listener.
class UnreadableSink {
 public:
  virtual void CannotRead(const std::string& hostPath, const std::string& reason) = 0;

 protected:
  ~UnreadableSink() = default;
};

// The sink of every walk that starts from now on; null for none. A walk reads it once when it
// starts and calls it only on a failure, so a walk that no one listens to costs nothing more.
// The sink must outlive every walk that started while it was set.
void SetUnreadableSink(UnreadableSink* sink);
// The sink set now; null for none.
UnreadableSink* ProcessSink();

// Tells a walk to end early. Set by any thread; every walker of the walk, lent subtrees included,
// reads it before it opens its next folder, so a walk that is told to stop ends once the folder in
// hand has been listed.
class StopSignal {
 public:
  void Set() { set_.store(true, std::memory_order_relaxed); }
  bool IsSet() const { return set_.load(std::memory_order_relaxed); }

 private:
  std::atomic<bool> set_{false};
};

// Walks every folder below `path`, iteratively, and adds up every measure over every entry except
// "." and "..": hidden and system entries too; the folder itself is not counted. Sizes are read
// only when `withSizes` is set (on Linux a stat per file). An entry with the folder attribute is
// entered; links to folders carry that attribute and are entered as well, except that a folder
// already on the way down from `path` (same volume and file identity) is counted but not entered
// again. On Linux a folder on a pseudo file system (proc, sysfs, cgroup and the like: no user data,
// some without end) is counted but not entered, and a walk that starts on one enters nothing
// and counts 0; FIFOs, sockets and devices are files of no size, never opened. A folder that cannot
// be listed adds nothing below itself, and a file whose size cannot be read adds no bytes. Returns
// false, with totals 0, when `path` itself cannot be listed. With helpers, whole subtrees may be
// walked on their threads; the totals are the same, and Walk returns only once every job it handed
// out has ended. With a stop signal that is set before the walk has ended, no further folder is
// opened and Walk returns false with totals 0: a stopped walk's partial counts are never anybody's
// result.
bool Walk(const std::string& path, bool withSizes, Totals& totals, WalkHelpers* helpers = nullptr,
          const StopSignal* stop = nullptr);

// What opening a walk's start folder told.
enum class StartOpened {
  kFolder,  // opened as a folder (POSIX): it exists as one, as a check of the path would find
  kNot,     // it could not be opened
  kUntold,  // opened without asking the system (Win32 lists by path): nothing is known yet
};

// Whether a walk's open of its start folder asks the system, so that StartOpened::kFolder can be
// told (POSIX); false where a folder is listed by its path (Win32).
bool StartOpenTells();

// The walk above, telling what opening its start folder told (for a caller whose check of the
// path that open can answer), and telling `sink` instead of the process's sink (null: that one)
// what it could not read.
bool Walk(const std::string& path, bool withSizes, Totals& totals, WalkHelpers* helpers,
          const StopSignal* stop, StartOpened& opened, UnreadableSink* sink = nullptr);

// The walk above for one measure.
bool Walk(const std::string& path, Measure what, std::uint64_t& total,
          WalkHelpers* helpers = nullptr);

namespace testing {

// Called by every walker before it opens a folder, with the walk's start path and its stop signal
// (null when it has none), on the walker's thread; a hook may block there, as a slow folder does.
using FolderHook = void (*)(const std::string& start, const StopSignal* stop);

// Tests only, while no walk runs: sets the hook (null: none).
void SetFolderHook(FolderHook hook);

}  // namespace testing

}  // namespace pelmora::folders
