// The tree walk, written once over each system's Lister: a loop over a stack of frames (no
// recursion, so no depth overflows the stack), one queue of subfolders with their names in one
// buffer, link loops cut along the way down, a bound on the folders held open, and whole subtrees
// handed to idle helper threads.
#include "platform/Walk.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <utility>

#include "platform/Listing.h"

namespace pelmora::folders {

namespace {

using listing::Child;
using listing::Handle;
using listing::Identity;
using listing::kNoHandle;
using listing::Lister;
using listing::Tally;

// A walker holds at most this many folders open: its start folder and the deepest ones on its
// way down. A folder closed early is opened again, step by step from the start folder, when the
// walk comes back to it with subfolders still waiting; every open names a single step, so no
// depth of tree meets the system's path limit.
constexpr std::size_t kOpenFolders = 16;
// A subfolder this deep below the mailbox folder, or less, may be handed to a helper when its
// folder has other subfolders waiting.
constexpr std::size_t kSplitDepth = 3;
constexpr std::size_t kStart = std::numeric_limits<std::size_t>::max();

std::atomic<testing::FolderHook> folderHook{nullptr};

// What every walker of one walk reads before it opens a folder. Both outlive the walk's jobs: the
// walk waits for them before it returns.
struct Context {
  const std::string* path = nullptr;  // the walk's start path
  const StopSignal* stop = nullptr;   // null: the walk is never stopped

  bool Stopped() const {
    if (const testing::FolderHook hook = folderHook.load(std::memory_order_acquire))
      hook(*path, stop);
    return stop && stop->IsSet();
  }
};

std::atomic<UnreadableSink*> g_sink{nullptr};

// Tells the sink, when there is one, that hostPath could not be read. Error 0 is no failure (a
// folder passed over on purpose).
void Report(UnreadableSink* sink, const std::string& hostPath, int error) {
  if (sink && error != 0) sink->CannotRead(hostPath, listing::ErrorText(error));
}

// What the walkers of one walk with helpers share: owned jointly by the walk and its jobs.
struct Shared {
  explicit Shared(WalkHelpers& h) : helpers(h) {}

  // Called once by each job that TryRun took, as its last use of anything but this.
  void Finish(const Totals& jobTotals, std::exception_ptr jobError) {
    const std::lock_guard lock(mutex);
    totals += jobTotals;
    if (jobError && !error) error = std::move(jobError);
    if (--pending == 0) done.notify_all();
  }
  void Wait() {
    std::unique_lock lock(mutex);
    done.wait(lock, [this] { return pending == 0; });
  }

  WalkHelpers& helpers;  // outlives every job: the walk waits for them before it returns
  std::mutex mutex;
  std::condition_variable done;
  std::size_t pending = 0;   // jobs handed out and not finished (mutex)
  Totals totals;             // the finished jobs' totals (mutex)
  std::exception_ptr error;  // the first failure of a job (mutex)
};

// A subtree handed to a helper: its folder, open in a lister of its own, and the identities of
// the folders on the way down to it, against which its links are checked for loops.
struct Job {
  std::unique_ptr<Lister> lister;
  Handle start = kNoHandle;
  bool known = false;  // identity is the start folder's (it was reached through a link)
  Identity identity;
  std::vector<Identity> above;
  std::size_t depth = 0;
  bool sizes = false;
  Context context;
  UnreadableSink* sink = nullptr;
  std::string hostPath;  // the start folder's, when there is a sink
};

// One thread's walk below one open folder. Holds the folders on its way down; closes them all.
class Walker {
 public:
  // sink: told of what cannot be read below hostPath, the start folder's host path (empty: the
  // walk's own start folder, looked up when first needed).
  Walker(Lister& lister, bool sizes, const Context& context, std::shared_ptr<Shared> shared,
         std::vector<Identity> above, std::size_t depth, UnreadableSink* sink, std::string hostPath)
      : lister_(lister),
        holds_(Lister::HoldsDescriptors()),
        context_(context),
        shared_(std::move(shared)),
        above_(std::move(above)),
        depth_(depth),
        tally_(sizes),
        sink_(sink),
        hostPath_(std::move(hostPath)) {
    if (shared_) tally_.helpers = &shared_->helpers;
    if (sink_) tally_.unread = &unread_;
  }
  ~Walker() {
    for (const Frame& f : frames_)
      if (f.handle != kNoHandle) lister_.Close(f.handle);
  }
  Walker(const Walker&) = delete;
  Walker& operator=(const Walker&) = delete;

  // Walks below the open folder start, which it takes over. identity: start's, when known. False
  // when start cannot be listed. Ends early, with part of the totals, once the walk is stopped.
  bool Run(Handle start, const Identity* identity) {
    const bool listed = Enter(start, kStart, identity);
    while (!frames_.empty()) {
      Frame& top = frames_.back();
      if (top.next == top.end) {
        Pop();
        continue;
      }
      const std::size_t index = top.next++;
      Child child = tally_.children[index];
      if (child.link && child.known && OnPath(child.target)) continue;  // counted, not entered
      if (context_.Stopped()) break;  // the destructor closes what is still open
      if (top.handle == kNoHandle && !Reopen()) continue;
      Handle handle = lister_.Open(frames_.back().handle, tally_.Name(child), child.link);
      if (handle == kNoHandle) {
        const int error = listing::LastError();
        if (sink_) Report(sink_, HostPathOf(tally_.Name(child)), error);
        continue;
      }
      if (child.link && !child.known) {
        // The listing did not tell where the link leads; the open folder does.
        if (!lister_.Identify(handle, child.target) || OnPath(child.target)) {
          lister_.Close(handle);
          continue;
        }
        child.known = true;
      }
      const Identity* target = child.link ? &child.target : nullptr;
      if (Offer(handle, target, tally_.Name(child))) continue;
      Enter(handle, index, target);
    }
    return listed;
  }

  const Totals& totals() const { return tally_.totals; }

 private:
  // A folder on the way down from the start folder.
  struct Frame {
    Handle handle;     // kNoHandle while closed (see kOpenFolders)
    std::size_t self;  // its own entry in tally_.children (kStart for the start folder)
    std::size_t next;  // its subfolders still waiting are tally_.children[next, end)
    std::size_t end;
    std::size_t begin;   // tally_.children's size before its subfolders were added
    std::size_t names;   // tally_.names' size before its subfolders were added
    bool known = false;  // told and identity are set; always so for a closed frame
    bool told = false;   // the system told its identity (one it cannot tell matches nothing)
    Identity identity;
  };

  // Lists the open folder and, when it has subfolders, keeps it on the way down.
  bool Enter(Handle handle, std::size_t self, const Identity* identity) {
    const std::size_t begin = tally_.children.size();
    try {
      frames_.push_back({handle, self, begin, begin, begin, tally_.names.size(), false, false, {}});
    } catch (...) {
      lister_.Close(handle);
      throw;
    }
    if (identity) {
      frames_.back().known = frames_.back().told = true;
      frames_.back().identity = *identity;
    }
    // A listing that failed part-way has listed the folder: what it read counts.
    const bool listed = lister_.List(handle, tally_) != listing::Listed::kNone;
    if (!unread_.empty()) TellUnread();
    Frame& frame = frames_.back();
    frame.end = tally_.children.size();
    if (frame.next == frame.end) {
      lister_.Close(handle);
      frames_.pop_back();
    } else {
      Bound();
    }
    return listed;
  }

  // The host path of the entry `name` of the deepest folder on the way down; of that folder itself
  // when name is empty.
  std::string HostPathOf(std::string_view name) const {
    // Finding the start folder's host path may ask the system: done once something is unreadable.
    if (hostPath_.empty()) hostPath_ = listing::HostText(*context_.path);
    std::string path = hostPath_;
    for (std::size_t i = 1; i < frames_.size(); ++i)
      path = listing::HostText(path, tally_.Name(tally_.children[frames_[i].self]));
    return name.empty() ? path : listing::HostText(path, name);
  }

  // What the listing of the deepest folder could not read, to the sink.
  void TellUnread() {
    std::vector<std::pair<std::string, int>> unread;
    unread.swap(unread_);
    for (const auto& [name, error] : unread) {
      // The walk's own start folder is the caller's to check and to report.
      if (name.empty() && depth_ == 0 && frames_.size() == 1) continue;
      Report(sink_, HostPathOf(name), error);
    }
  }

  void Pop() {
    const Frame& top = frames_.back();
    if (top.handle != kNoHandle) lister_.Close(top.handle);
    tally_.children.resize(top.begin);
    tally_.names.resize(top.names);
    frames_.pop_back();
    if (closedUpTo_ > frames_.size()) closedUpTo_ = frames_.size();
  }

  // Closes the shallowest open folders but the start folder until at most kOpenFolders are open.
  // Frames [1, closedUpTo_) are closed, the start folder and [closedUpTo_, end) are open.
  void Bound() {
    if (!holds_) return;
    while (1 + frames_.size() - closedUpTo_ > kOpenFolders) {
      Frame& f = frames_[closedUpTo_++];
      Tell(f);
      lister_.Close(f.handle);
      f.handle = kNoHandle;
    }
  }

  // Opens the closed top folder again, one step at a time from the start folder, keeping the
  // deepest steps open. When a step can no longer be opened, the top's waiting subfolders are
  // given up, as for a folder that cannot be listed.
  bool Reopen() {
    const std::size_t top = frames_.size() - 1;
    const std::size_t keep = top + 1 > kOpenFolders - 1 ? top + 1 - (kOpenFolders - 1) : 1;
    Handle at = frames_[0].handle;
    for (std::size_t i = 1; i <= top; ++i) {
      const Child& step = tally_.children[frames_[i].self];
      const Handle handle = lister_.Open(at, tally_.Name(step), step.link);
      if (i - 1 != 0 && i - 1 < keep) lister_.Close(at);
      if (handle == kNoHandle) {
        for (std::size_t j = keep; j < i; ++j) {
          lister_.Close(frames_[j].handle);
          frames_[j].handle = kNoHandle;
        }
        frames_[top].next = frames_[top].end;
        return false;
      }
      if (i >= keep) frames_[i].handle = handle;
      at = handle;
    }
    closedUpTo_ = keep;
    return true;
  }

  void Tell(Frame& f) {
    if (f.known) return;
    f.known = true;
    f.told = lister_.Identify(f.handle, f.identity);
  }

  // Whether a folder of this identity is already on the way down from the mailbox folder.
  bool OnPath(const Identity& identity) {
    for (const Identity& a : above_)
      if (a == identity) return true;
    for (Frame& f : frames_) {
      Tell(f);
      if (f.told && f.identity == identity) return true;
    }
    return false;
  }

  // Hands the subtree below the open folder `handle` to an idle helper, when there are helpers,
  // the folder is shallow and its parent has other subfolders waiting for this walker. True when
  // a helper took it; otherwise handle is this walker's again.
  bool Offer(Handle& handle, const Identity* identity, std::string_view name) {
    if (!shared_ || depth_ + frames_.size() > kSplitDepth) return false;
    if (tally_.totals.files + tally_.totals.folders < shared_->helpers.LendAfter()) return false;
    if (frames_.back().next == frames_.back().end) return false;
    std::shared_ptr<Job> job;
    std::function<void()> run;
    try {
      job = std::make_shared<Job>();
      job->above = above_;
      for (Frame& f : frames_) {
        Tell(f);
        if (f.told) job->above.push_back(f.identity);
      }
      if (identity) {
        job->known = true;
        job->identity = *identity;
      }
      job->depth = depth_ + frames_.size();
      job->sizes = tally_.sizes;
      job->context = context_;
      job->sink = sink_;
      if (sink_) job->hostPath = HostPathOf(name);
      run = [shared = shared_, job] { RunJob(shared, *job); };
      job->start = handle;
      job->lister = lister_.Split(job->start);
    } catch (...) {
      lister_.Close(handle);
      throw;
    }
    {
      const std::lock_guard lock(shared_->mutex);
      ++shared_->pending;
    }
    bool taken = false;
    try {
      taken = shared_->helpers.TryRun(run);
    } catch (...) {
      TakeBack(*job, handle);
      throw;
    }
    if (!taken) TakeBack(*job, handle);
    return taken;
  }

  void TakeBack(Job& job, Handle& handle) {
    {
      const std::lock_guard lock(shared_->mutex);
      --shared_->pending;
    }
    lister_.Rejoin(*job.lister, job.start);
    handle = job.start;
  }

  static void RunJob(const std::shared_ptr<Shared>& shared, Job& job) {
    Totals totals;
    std::exception_ptr error;
    try {
      if (job.context.Stopped()) {
        job.lister->Close(job.start);
      } else {
        Walker walker(*job.lister, job.sizes, job.context, shared, std::move(job.above), job.depth,
                      job.sink, std::move(job.hostPath));
        walker.Run(job.start, job.known ? &job.identity : nullptr);
        totals = walker.totals();
      }
    } catch (...) {
      error = std::current_exception();
    }
    shared->Finish(totals, std::move(error));
  }

  Lister& lister_;
  const bool holds_;
  const Context context_;
  std::shared_ptr<Shared> shared_;  // null: no helpers
  std::vector<Identity> above_;     // folders above the start folder, from the mailbox folder down
  const std::size_t depth_;         // the start folder's depth below the mailbox folder
  Tally tally_;
  std::vector<Frame> frames_;
  std::size_t closedUpTo_ = 1;
  UnreadableSink* const sink_;
  // The start folder's host path, when there is a sink; empty until needed, for the walk's own
  // start folder.
  mutable std::string hostPath_;
  std::vector<std::pair<std::string, int>> unread_;  // filled by listings while there is a sink
};

}  // namespace

void SetUnreadableSink(UnreadableSink* sink) {
  g_sink.store(sink);
}

UnreadableSink* ProcessSink() {
  return g_sink.load();
}

bool StartOpenTells() {
  return Lister::HoldsDescriptors();
}

bool Walk(const std::string& path, bool withSizes, Totals& totals, WalkHelpers* helpers,
          const StopSignal* stop) {
  StartOpened opened;
  return Walk(path, withSizes, totals, helpers, stop, opened);
}

bool Walk(const std::string& path, bool withSizes, Totals& totals, WalkHelpers* helpers,
          const StopSignal* stop, StartOpened& opened, UnreadableSink* given) {
  totals = {};
  opened = StartOpened::kNot;
  if (stop && stop->IsSet()) return false;
  const Context context{&path, stop};
  UnreadableSink* const sink = given ? given : g_sink.load();
  Lister lister;
  const Handle start = lister.OpenStart(path);
  opened = start == kNoHandle           ? StartOpened::kNot
           : Lister::HoldsDescriptors() ? StartOpened::kFolder
                                        : StartOpened::kUntold;
  // A start folder passed over on purpose (a pseudo file system) holds nothing to count; any
  // other that cannot be opened is the caller's to check and to report.
  if (start == kNoHandle) return listing::LastError() == 0;
  if (context.Stopped()) {
    lister.Close(start);
    return false;
  }
  if (!helpers) {
    Walker walker(lister, withSizes, context, nullptr, {}, 0, sink, {});
    const bool listed = walker.Run(start, nullptr);
    if (stop && stop->IsSet()) return false;
    totals = walker.totals();
    return listed;
  }
  auto shared = std::make_shared<Shared>(*helpers);
  // Jobs use the helpers and may offer more; none may outlive this call, even when it throws.
  struct Waiter {
    Shared& shared;
    ~Waiter() { shared.Wait(); }
  } waiter{*shared};
  Walker walker(lister, withSizes, context, shared, {}, 0, sink, {});
  const bool listed = walker.Run(start, nullptr);
  shared->Wait();
  if (stop && stop->IsSet()) return false;
  if (shared->error) std::rethrow_exception(shared->error);
  totals = walker.totals();
  totals += shared->totals;
  return listed;
}

void testing::SetFolderHook(FolderHook hook) {
  folderHook.store(hook, std::memory_order_release);
}

bool Walk(const std::string& path, Measure what, std::uint64_t& total, WalkHelpers* helpers) {
  Totals totals;
  const bool listed = Walk(path, what == Measure::kBytes, totals, helpers);
  total = totals.Of(what);
  return listed;
}

}  // namespace pelmora::folders
