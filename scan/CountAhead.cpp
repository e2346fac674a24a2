#include "scan/CountAhead.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "platform/Threads.h"
#include "scan/Counts.h"
#include "workers/Pool.h"

namespace pelmora {

namespace {

// How many mailboxes the walks ahead may run before the row being made. Far enough that the
// runners seldom wait for the main thread; near enough that the counts are read just before
// their rows are.
constexpr std::size_t kAhead = 32;

// One mailbox's walk ahead: slots[i % size] holds mailbox i's once a runner has claimed it.
struct Slot {
  bool done = false;
  folders::Totals totals;
  std::exception_ptr error;
};

}  // namespace

// Shared with the runners, which may start after the CountAhead has gone.
struct CountAhead::State {
  State(std::size_t n, std::function<std::string(std::size_t)> f)
      : count(n), folder(std::move(f)) {}

  const std::size_t count;
  const std::function<std::string(std::size_t)> folder;  // called by any thread
  std::mutex mutex;
  std::condition_variable changed;                          // a walk ahead or a runner has ended
  std::vector<Slot> slots = std::vector<Slot>(kAhead + 1);  // mutex
  std::size_t claimed = 0;  // mutex: the mailboxes before it are walked, or being walked
  std::size_t taken = 0;    // mutex: the mailbox whose row is being made
  int queued = 0;           // mutex: runners queued or running
  int running = 0;          // mutex: runners inside their loop
  bool mainWaits = false;   // mutex: the main thread waits for a walk ahead
  bool refused = false;     // mutex: the pool took no runner once; none is asked for again
  bool ending = false;      // mutex: runners stop after the walk in hand
};

CountAhead::CountAhead(std::size_t count, std::function<std::string(std::size_t)> folder)
    : state_(std::make_shared<State>(count, std::move(folder))) {}

CountAhead::~CountAhead() {
  State& s = *state_;
  std::unique_lock lock(s.mutex);
  s.ending = true;
  s.changed.wait(lock, [&s] { return s.running == 0; });
}

folders::Totals CountAhead::Take(std::size_t i) {
  State& s = *state_;
  bool here;
  int wanted = 0;
  {
    const std::lock_guard lock(s.mutex);
    s.taken = i;
    here = i >= s.claimed;
    if (here) s.claimed = i + 1;  // no runner has come this far: this one is walked here
    // Runners leave when they are far ahead; new ones come once the lead has shrunk to half.
    if (!s.refused && s.claimed < s.count && s.claimed <= i + kAhead / 2) {
      wanted = threads::Cores() - s.queued;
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
  if (slot.error) std::rethrow_exception(std::exchange(slot.error, nullptr));
  return slot.totals;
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
  std::unique_lock lock(s.mutex);
  ++s.running;
  while (!s.ending && s.claimed < s.count && s.claimed <= s.taken + kAhead) {
    const std::size_t index = s.claimed++;
    Slot& slot = s.slots[index % s.slots.size()];
    folders::Totals totals;
    std::exception_ptr error;
    lock.unlock();
    try {
      totals = WalkCounts(s.folder(index));
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    slot.totals = totals;
    slot.error = std::move(error);
    slot.done = true;
    if (s.mainWaits) s.changed.notify_all();
  }
  --s.running;
  --s.queued;
  if (s.ending) s.changed.notify_all();
}

}  // namespace pelmora
