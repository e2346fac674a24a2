#include "scan/CountAhead.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <limits>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "scan/Counts.h"
#include "scan/PathCheck.h"
#include "workers/Pool.h"

namespace pelmora {

namespace {

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// One mailbox's walk ahead: slots[i % size] holds mailbox i's once a runner has claimed it.
struct Slot {
  bool done = false;
  bool refused = false;        // its path failed the runner's check: not walked
  std::size_t passed = kNone;  // the mailbox whose path passed a runner's check here
  MailBoxWalk walk;
  std::exception_ptr error;
};

// Whether a part of the row's own path check passes, as a runner applies it: the checks of the
// path's text, then whether it names an existing folder. A failure of any kind (out of memory too)
// is a refusal, which leaves the mailbox to its row: the row checks again and raises what it finds.
template <typename Check>
bool Passes(Check check) {
  try {
    check();
    return true;
  } catch (...) {
    return false;
  }
}

bool Exists(const std::string& folder) {
  return Passes([&folder] { CheckFolderExists(folder); });
}

}  // namespace

// Shared with the runners, which may start after the CountAhead has gone.
struct CountAhead::State {
  State(std::size_t n, std::function<std::string(std::size_t)> f,
        std::shared_ptr<folders::StopSignal> s)
      : count(n),
        folder(std::move(f)),
        stop(s ? std::move(s) : std::make_shared<folders::StopSignal>()),
        slots(std::min(n, kLead) + 1) {}

  // Whether a runner may claim the next mailbox. mutex.
  bool Claimable() const {
    return !ending && !stop->IsSet() && claimed < count && claimed <= taken + kLead &&
           claimed <= refusedAt;
  }

  const std::size_t count;
  const std::function<std::string(std::size_t)> folder;  // called by any thread
  // Set when the scan ends or a newer one begins: every walk ahead stops at its next folder.
  const std::shared_ptr<folders::StopSignal> stop;
  // Held by a runner while it claims a mailbox and checks its path, so that the checks go in
  // mailbox order and nothing is walked past a failed one. Runners only; taken before mutex.
  std::mutex claiming;
  std::mutex mutex;
  std::condition_variable changed;  // a walk ahead or a runner has ended
  std::vector<Slot> slots;          // mutex
  std::size_t claimed = 0;          // mutex: the mailboxes before it are walked, or being walked
  std::size_t taken = 0;            // mutex: the mailbox whose row is being made
  std::size_t refusedAt = kNone;    // mutex: a runner's check failed here; no runner goes past it
  int queued = 0;                   // mutex: runners queued or running
  int running = 0;                  // mutex: runners inside their loop
  bool mainWaits = false;           // mutex: the main thread waits for a walk ahead
  bool refused = false;             // mutex: the pool took no runner once; none is asked for again
  bool ending = false;              // mutex: runners claim nothing more
};

CountAhead::CountAhead(std::size_t count, std::function<std::string(std::size_t)> folder,
                       std::shared_ptr<folders::StopSignal> stop)
    : state_(std::make_shared<State>(count, std::move(folder), std::move(stop))) {}

CountAhead::~CountAhead() {
  State& s = *state_;
  s.stop->Set();
  std::unique_lock lock(s.mutex);
  s.ending = true;
  s.changed.wait(lock, [&s] { return s.running == 0; });
}

MailBoxWalk CountAhead::Take(std::size_t i, const std::function<void()>& exists) {
  State& s = *state_;
  bool checked;
  {
    const std::lock_guard lock(s.mutex);
    checked = i < s.claimed && s.slots[i % s.slots.size()].passed == i;
  }
  if (!checked && exists) exists();
  bool here;
  int wanted = 0;
  {
    const std::lock_guard lock(s.mutex);
    s.taken = i;
    // The row has passed its own check: what a runner's check refused here may be walked on.
    if (s.refusedAt == i) s.refusedAt = kNone;
    here = i >= s.claimed;
    if (here) s.claimed = i + 1;  // no runner has come this far: this one is walked here
    // Runners leave when they are far ahead; new ones come once the lead has shrunk to half, or
    // when this row must wait for a slow walk, so that the others go on meanwhile. One per pool
    // thread: each walk also waits for the disk, and more walks keep more reads in flight.
    const bool waits = !here && !s.slots[i % s.slots.size()].done;
    if (!s.refused && s.Claimable() && (waits || s.claimed <= i + kLead / 2)) {
      wanted = Pool::Main().Limit() - s.queued;
      if (wanted > 0) s.queued += wanted;
    }
  }
  if (wanted > 0) StartRunners(wanted);
  if (here) return WalkCounts(s.folder(i));
  std::unique_lock lock(s.mutex);
  Slot& slot = s.slots[i % s.slots.size()];
  s.mainWaits = true;
  s.changed.wait(lock, [&slot] { return slot.done; });
  s.mainWaits = false;
  slot.done = false;
  if (std::exchange(slot.refused, false)) {
    if (s.refusedAt == i) s.refusedAt = kNone;  // refused after this row had passed its check
    lock.unlock();
    return WalkCounts(s.folder(i));
  }
  if (slot.error) std::rethrow_exception(std::exchange(slot.error, nullptr));
  return slot.walk;
}

int CountAhead::Runners() const {
  const std::lock_guard lock(state_->mutex);
  return state_->queued;
}

void CountAhead::StartRunners(int wanted) {
  for (; wanted > 0; --wanted) {
    bool queued = false;
    try {
      std::string error;
      queued = Pool::Main().Submit([state = state_] { Run(*state); }, error);
    } catch (const std::bad_alloc&) {
    }
    if (!queued) {
      // The main thread walks what no runner does.
      const std::lock_guard lock(state_->mutex);
      state_->queued -= wanted;
      state_->refused = true;
      return;
    }
  }
}

void CountAhead::Run(State& s) {
  {
    const std::lock_guard lock(s.mutex);
    ++s.running;
  }
  for (;;) {
    std::size_t index;
    std::string folder;
    bool passes = false;
    MailBoxWalk walk;
    std::exception_ptr error;
    std::unique_lock claim(s.claiming);
    {
      const std::lock_guard lock(s.mutex);
      if (!s.Claimable()) break;
      index = s.claimed++;
    }
    // The check's answer is taken once, and the next runner may claim as soon as it is.
    const auto decide = [&](bool pass) {
      passes = pass;
      {
        const std::lock_guard lock(s.mutex);
        if (pass) {
          s.slots[index % s.slots.size()].passed = index;
        } else {
          s.refusedAt = index;
        }
      }
      claim.unlock();
    };
    if (!Passes([&] {
          folder = s.folder(index);
          CheckFolderPathText(folder);
        })) {
      decide(false);
    } else {
      // Where it can, the walk's open answers the last check: an open that finds a folder passes,
      // with one system call less; anything else is asked as the check asks it, before the walk
      // lists anything.
      const bool openAnswers = OpenAnswersExists(folder);
      if (!openAnswers) decide(Exists(folder));
      if (openAnswers || passes) {
        try {
          folders::StartGate gate;
          if (openAnswers) {
            gate = [&](folders::StartOpened opened) {
              decide(opened == folders::StartOpened::kFolder || Exists(folder));
              return passes;
            };
          }
          walk = WalkCounts(folder, s.stop.get(), gate);
        } catch (...) {
          error = std::current_exception();
        }
        if (claim.owns_lock()) decide(Exists(folder));  // stopped, or failed, before its gate
      }
    }
    const std::lock_guard lock(s.mutex);
    Slot& slot = s.slots[index % s.slots.size()];
    slot.walk = walk;
    slot.error = std::move(error);
    slot.refused = !passes;
    slot.done = true;
    if (s.mainWaits) s.changed.notify_all();
  }
  const std::lock_guard lock(s.mutex);
  --s.running;
  --s.queued;
  if (s.ending) s.changed.notify_all();
}

}  // namespace pelmora
