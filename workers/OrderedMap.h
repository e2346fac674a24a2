// An ordered parallel map over the pool: job(i) for i = 0 .. count - 1, each run once on a pool
// thread, claimed in index order and never further than `window` ahead of the index the consumer
// takes next; the consumer takes the results one at a time, in index order.
//
// Runners (one per pool thread, at most one per index) claim the next index, run its job with no
// lock held, store the result in its slot and claim again; when the window is full they wait for
// the consumer. The consumer never blocks on a job: TryTake answers at once, and the map calls
// `wake` once the result it waits for is ready, so a consumer with a message loop handles its
// messages meanwhile. Where the pool gives no thread at all, the consumer runs the jobs itself.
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
#include <vector>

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
      {
        const std::lock_guard lock(state_->mutex);
        ++state_->runners;
      }
      try {
        queued = Pool::Main().Submit([state = state_] { Run(*state); }, error);
      } catch (const std::bad_alloc&) {
      }
      if (!queued) {
        // Fewer runners; with none the consumer runs every job itself.
        const std::lock_guard lock(state_->mutex);
        --state_->runners;
        break;
      }
    }
  }
  // Claims nothing more. Jobs under way are not waited for: each ends at its own pace, and the
  // state they share lives until the last has.
  ~OrderedMap() {
    {
      const std::lock_guard lock(state_->mutex);
      state_->ending = true;
    }
    state_->room.notify_all();
  }
  OrderedMap(const OrderedMap&) = delete;
  OrderedMap& operator=(const OrderedMap&) = delete;

  // The consumer, for i = 0, 1, 2, ... in turn: result i once it is ready; otherwise nothing,
  // and wake will be called when it is. An index past the limit has no job: a default T.
  std::optional<T> TryTake(std::size_t i) {
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    s.taken = i;
    std::optional<T>& slot = s.slots[i % s.slots.size()];
    if (slot) {
      std::optional<T> result = std::exchange(slot, std::nullopt);
      s.taken = i + 1;
      // Once: the runners woken count themselves again if they have to wait again.
      const bool wake = s.roomWaiters > 0 && s.RoomAgain();
      if (wake) s.roomWaiters = 0;
      lock.unlock();
      if (wake) s.room.notify_all();
      return result;
    }
    if (i >= s.claimed && s.runners == 0) {
      if (s.limit.Passed(i)) return T{};
      s.claimed = i + 1;  // no thread of the pool runs jobs: this one does
      lock.unlock();
      return s.job(i, s.limit);
    }
    s.watched = i;
    return std::nullopt;
  }

  // Pool threads running or queued to run jobs (tests).
  int Runners() const {
    const std::lock_guard lock(state_->mutex);
    return state_->runners;
  }

 private:
  struct State {
    State(std::size_t n, std::size_t w, Job j, std::shared_ptr<const folders::StopSignal> s,
          std::function<void()> wk)
        : count(n),
          job(std::move(j)),
          stop(std::move(s)),
          wake(std::move(wk)),
          limit(n),
          slots(std::max<std::size_t>(1, std::min(n, w))) {}

    // Runners that found the window full wait until the lead has shrunk to half: one wake for
    // many results, not one per result. mutex.
    bool RoomAgain() const { return claimed < taken + (slots.size() - slots.size() / 2); }
    // Whether a runner may claim nothing more. mutex.
    bool Ends() const {
      return ending || (stop && stop->IsSet()) || claimed >= count || limit.Passed(claimed);
    }

    const std::size_t count;
    const Job job;
    const std::shared_ptr<const folders::StopSignal> stop;
    const std::function<void()> wake;
    ClaimLimit limit;
    std::mutex mutex;
    std::condition_variable room;         // the lead has shrunk to half, or the map ends
    std::vector<std::optional<T>> slots;  // mutex: result i in slots[i % size]
    std::size_t claimed = 0;              // mutex: the next index to claim
    std::size_t taken = 0;                // mutex: the index the consumer takes next
    std::size_t watched = kNone;          // mutex: the consumer waits for this one
    int runners = 0;                      // mutex: queued or inside Run
    int roomWaiters = 0;                  // mutex: runners waiting for the consumer
    bool ending = false;                  // mutex
  };
  static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

  static void Run(State& s) {
    std::unique_lock lock(s.mutex);
    for (;;) {
      if (!s.Ends() && s.claimed >= s.taken + s.slots.size()) {
        ++s.roomWaiters;
        // The stop signal cannot notify: look at it now and then while the consumer is slow.
        while (!s.Ends() && !s.RoomAgain()) s.room.wait_for(lock, std::chrono::milliseconds(50));
      }
      if (s.Ends()) break;
      const std::size_t i = s.claimed++;
      lock.unlock();
      T result = s.job(i, s.limit);
      lock.lock();
      s.slots[i % s.slots.size()] = std::move(result);
      if (s.watched == i) {
        s.watched = kNone;
        lock.unlock();
        if (s.wake) s.wake();
        lock.lock();
      }
    }
    --s.runners;
    // A consumer that waits for an index nobody will claim now runs it itself.
    const bool wake = s.runners == 0 && s.watched != kNone;
    lock.unlock();
    if (wake && s.wake) s.wake();
  }

  const std::shared_ptr<State> state_;
};

}  // namespace pelmora
