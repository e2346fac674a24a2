// An ordered parallel map over the pool: job(i) for i = 0 .. count - 1, each run once on a pool
// thread, claimed in index order and never further than `window` ahead of the index the consumer
// takes next; the consumer takes the results one at a time, in index order.
//
// Runners (one per pool thread, at most one per index) claim the next index, run its job, store
// the result in its slot and claim again, all without a lock: a job of a few microseconds must
// not make fifteen runners queue for one. When the window is full they wait for the consumer. The
// consumer never blocks on a job: TryTake answers at once, and the map calls `wake` once the result
// it waits for is ready, so a consumer with a message loop handles its messages meanwhile. Where
// the pool gives no thread at all, the consumer runs the jobs itself.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "platform/Walk.h"
#include "workers/Pool.h"

namespace pelmora {

// Where claims stop. A job that finds that nothing past it may run cuts it; jobs past the cut
// that run already can see it. Any thread.
class ClaimLimit {
 public:
  explicit ClaimLimit(std::size_t end) : end_(end) {}
  // From now on no index at or past end is claimed.
  void Cut(std::size_t end) {
    std::size_t now = end_.load();
    while (end < now && !end_.compare_exchange_weak(now, end)) {
    }
  }
  bool Passed(std::size_t i) const { return i >= end_.load(); }

 private:
  std::atomic<std::size_t> end_;
};

template <typename T>
class OrderedMap {
 public:
  // Runs on any pool thread, and must not throw: a job keeps its failure in its result.
  using Job = std::function<T(std::size_t index, ClaimLimit& limit)>;

  // stop, when set, ends the claiming as the map's end does (a newer scan needs the pool). wake
  // is called on a job's thread, and must only post.
  OrderedMap(std::size_t count, std::size_t window, Job job,
             std::shared_ptr<const folders::StopSignal> stop, std::function<void()> wake)
      : state_(std::make_shared<State>(count, window, std::move(job), std::move(stop),
                                       std::move(wake))) {
    const std::size_t runners = std::min<std::size_t>(count, Pool::Main().Limit());
    for (std::size_t r = 0; r < runners; ++r) {
      bool queued = false;
      std::string error;
      ++state_->runners;
      try {
        queued = Pool::Main().Submit([state = state_] { Run(*state); }, error);
      } catch (const std::bad_alloc&) {
      }
      if (!queued) {
        // Fewer runners; with none the consumer runs every job itself.
        --state_->runners;
        break;
      }
    }
  }
  // Claims nothing more. Jobs under way are not waited for: each ends at its own pace, and the
  // state they share lives until the last has.
  ~OrderedMap() {
    state_->ending = true;
    const std::lock_guard lock(state_->mutex);
    state_->room.notify_all();
  }
  OrderedMap(const OrderedMap&) = delete;
  OrderedMap& operator=(const OrderedMap&) = delete;

  // The consumer, for i = 0, 1, 2, ... in turn: result i once it is ready; otherwise nothing,
  // and wake will be called when it is. The job of an index past the limit runs here.
  std::optional<T> TryTake(std::size_t i) {
    State& s = *state_;
    Slot& slot = s.slots[i % s.size];
    if (!slot.ready.load()) {
      if (std::optional<T> here = RunHere(i)) return here;
      // Said before looking again; the runner stores before it looks at what is watched, so
      // one of the two sees the other.
      s.watched = i;
      if (!slot.ready.load()) {
        if (std::optional<T> here = RunHere(i)) return here;
        return std::nullopt;
      }
      s.watched = kNone;
    }
    std::optional<T> result = std::exchange(slot.value, std::nullopt);
    slot.ready.store(false);
    s.taken = i + 1;
    // Once: the runners woken count themselves again if they have to wait again.
    if (s.roomWaiters.load() > 0 && s.RoomAgain()) {
      const std::lock_guard lock(s.mutex);
      s.roomWaiters = 0;
      s.room.notify_all();
    }
    return result;
  }

  // Pool threads running or queued to run jobs (tests).
  int Runners() const { return state_->runners.load(); }

 private:
  static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

  struct Slot {
    std::atomic<bool> ready{
        false};  // value holds the result; set by a runner, cleared by the taker
    std::optional<T> value;
  };

  struct State {
    State(std::size_t n, std::size_t w, Job j, std::shared_ptr<const folders::StopSignal> st,
          std::function<void()> wk)
        : count(n),
          size(std::max<std::size_t>(1, std::min(n, w))),
          job(std::move(j)),
          stop(std::move(st)),
          wake(std::move(wk)),
          limit(n),
          slots(new Slot[size]) {}

    // Runners that found the window full wait until the lead has shrunk to half: one wake for
    // many results, not one per result.
    bool RoomAgain() const { return claimed.load() < taken.load() + (size - size / 2); }
    // Whether a runner may claim nothing from `next` on.
    bool Ends(std::size_t next) const {
      return ending.load() || (stop && stop->IsSet()) || next >= count || limit.Passed(next);
    }
    bool Ends() const { return Ends(claimed.load()); }

    const std::size_t count;
    const std::size_t size;  // slots; result i lives in slots[i % size]
    const Job job;
    const std::shared_ptr<const folders::StopSignal> stop;
    const std::function<void()> wake;
    ClaimLimit limit;
    const std::unique_ptr<Slot[]> slots;
    std::atomic<std::size_t> claimed{0};      // the next index to claim
    std::atomic<std::size_t> taken{0};        // the index the consumer takes next
    std::atomic<std::size_t> watched{kNone};  // the consumer waits for this one
    std::atomic<int> runners{0};              // queued or inside Run
    std::atomic<bool> ending{false};
    std::mutex mutex;                 // for the waits for room only
    std::condition_variable room;     // the lead has shrunk to half, or the map ends
    std::atomic<int> roomWaiters{0};  // runners waiting for the consumer, until it wakes them
  };

  // The consumer runs job i itself when no runner will: the pool gave none, or they have ended,
  // and nobody has claimed it; or i lies past the limit, which no runner claims (its job sees
  // the cut).
  std::optional<T> RunHere(std::size_t i) {
    State& s = *state_;
    std::size_t next = i;
    if (!s.limit.Passed(i) &&
        (s.runners.load() != 0 || !s.claimed.compare_exchange_strong(next, i + 1)))
      return std::nullopt;
    s.watched = kNone;
    T result = s.job(i, s.limit);
    s.taken = i + 1;
    return result;
  }

  static void Run(State& s) {
    for (;;) {
      // The index to claim is judged as loaded: another runner may have claimed the last one
      // since any earlier look.
      std::size_t i = s.claimed.load();
      if (s.Ends(i)) break;
      if (i >= s.taken.load() + s.size) {
        std::unique_lock lock(s.mutex);
        // Counted before each look, under the lock the consumer wakes under, so that either the
        // look sees the consumer's progress or the consumer sees the count.
        while (!s.Ends() && !s.RoomAgain()) {
          ++s.roomWaiters;
          // The stop signal cannot notify: look at it now and then while the consumer is slow.
          s.room.wait_for(lock, std::chrono::milliseconds(50));
        }
        continue;
      }
      if (!s.claimed.compare_exchange_weak(i, i + 1)) continue;
      T result = s.job(i, s.limit);
      Slot& slot = s.slots[i % s.size];
      slot.value = std::move(result);
      slot.ready.store(true);
      std::size_t waitedFor = i;
      if (s.watched.load() == i && s.watched.compare_exchange_strong(waitedFor, kNone) && s.wake)
        s.wake();
    }
    // A consumer that waits for an index nobody will claim now runs it itself.
    if (--s.runners == 0 && s.watched.load() != kNone && s.wake) s.wake();
  }

  const std::shared_ptr<State> state_;
};

}  // namespace pelmora
