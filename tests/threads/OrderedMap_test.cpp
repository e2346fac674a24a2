// The ordered parallel map under the thread sanitizer: every index's job runs once and its result
// is taken in order, whatever the window; claims stay inside the window and stop at a cut; the
// consumer is woken for the result it waits for; with no pool thread it runs the jobs itself; and
// a map that goes while a job is held neither waits for it nor is touched by it afterwards.
#include "workers/OrderedMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Threads.h"

namespace pelmora::test {
namespace {

// The consumer's side of the wake: Take sleeps until the map says the awaited result is ready.
// Shared with the wake, which a runner may call after the consumer has taken its last result.
struct Wakes : std::enable_shared_from_this<Wakes> {
  std::mutex mutex;
  std::condition_variable woken;
  bool pending = false;
  int count = 0;

  std::function<void()> Wake() {
    return [self = shared_from_this()] {
      {
        const std::lock_guard lock(self->mutex);
        self->pending = true;
        ++self->count;
      }
      self->woken.notify_one();
    };
  }
  template <typename T>
  T Take(OrderedMap<T>& map, std::size_t i) {
    for (;;) {
      if (std::optional<T> result = map.TryTake(i)) return std::move(*result);
      std::unique_lock lock(mutex);
      woken.wait(lock, [this] { return pending; });
      pending = false;
    }
  }
};

TEST(OrderedMap, RunsEveryJobOnceAndHandsTheResultsOverInOrderInsideTheWindow) {
  for (const std::size_t count : {0u, 1u, 7u, 2000u}) {
    for (const std::size_t window : {1u, 3u, 64u}) {
      std::vector<std::atomic<int>> runs(count);
      std::atomic<std::size_t> taken{0};
      std::atomic<bool> outside{false};
      auto wakes = std::make_shared<Wakes>();
      auto stop = std::make_shared<folders::StopSignal>();
      OrderedMap<std::size_t> map(
          count, window,
          [&](std::size_t i, ClaimLimit&) {
            // The consumer may have taken one more than it has said yet.
            if (i > taken.load() + window) outside = true;
            ++runs[i];
            if (i % 97 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return i * 3;
          },
          stop, wakes->Wake());
      for (std::size_t i = 0; i < count; ++i) {
        ASSERT_EQ(wakes->Take(map, i), i * 3) << count << " " << window;
        taken = i + 1;
      }
      EXPECT_FALSE(outside) << count << " " << window;
      for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(runs[i].load(), 1) << i;
    }
  }
}

// Short maps with a runner for every pool thread, made again and again: no runner ever claims an
// index past the last, however the claims of the others interleave with its own look.
TEST(OrderedMap, NoRunnerClaimsPastTheLastIndex) {
  std::atomic<bool> past{false};
  for (int round = 0; round < 3000; ++round) {
    const std::size_t count = 1 + static_cast<std::size_t>(round % 4);
    auto wakes = std::make_shared<Wakes>();
    OrderedMap<std::size_t> map(
        count, count,
        [&past, count](std::size_t i, ClaimLimit&) {
          if (i >= count) past = true;
          return i;
        },
        std::make_shared<folders::StopSignal>(), wakes->Wake());
    for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(wakes->Take(map, i), i);
    while (map.Runners() > 0) std::this_thread::yield();
    ASSERT_FALSE(past) << "round " << round;
  }
}

// A job that cuts the claims: nothing past the cut is claimed from then on, so of the jobs past it
// that start after the cut, each was claimed before it (at most one per runner). Jobs past the cut
// may well have run before it: the job at the cut may wait long for its thread.
TEST(OrderedMap, ClaimsNothingPastACut) {
  constexpr std::size_t kCount = 5000, kCut = 40;
  std::atomic<bool> cut{false};
  std::atomic<int> startedAfter{0};
  auto wakes = std::make_shared<Wakes>();
  OrderedMap<int> map(
      kCount, kCount,
      [&](std::size_t i, ClaimLimit& limit) {
        if (i > kCut && cut.load()) ++startedAfter;
        if (i == kCut) {
          limit.Cut(kCut + 1);
          cut.store(true);
        }
        return 1;
      },
      std::make_shared<folders::StopSignal>(), wakes->Wake());
  for (std::size_t i = 0; i <= kCut; ++i) wakes->Take(map, i);
  while (map.Runners() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_LE(startedAfter.load(), Pool::Main().Limit());
}

// A newer scan sets the stop signal of the map it replaces: from then on the older map's runners
// claim nothing more, though the map itself still lives and nobody takes its results.
// (As above: what counts is what starts after the stop, each job of it claimed before.)
TEST(OrderedMap, ClaimsNothingOnceStopped) {
  constexpr std::size_t kCount = 5000, kStopAt = 40;
  std::atomic<int> startedAfter{0};
  auto stop = std::make_shared<folders::StopSignal>();
  auto wakes = std::make_shared<Wakes>();
  OrderedMap<int> map(
      kCount, kCount,
      [&](std::size_t i, ClaimLimit&) {
        if (stop->IsSet()) ++startedAfter;
        if (i == kStopAt) stop->Set();
        return 1;
      },
      stop, wakes->Wake());
  while (map.Runners() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_LE(startedAfter.load(), Pool::Main().Limit());
}

// The consumer hears once the result it waits for is ready, not before.
TEST(OrderedMap, WakesTheConsumerOnceTheResultItWaitsForIsReady) {
  std::atomic<bool> release{false};
  auto wakes = std::make_shared<Wakes>();
  OrderedMap<int> map(
      2, 2,
      [&](std::size_t i, ClaimLimit&) {
        while (i == 0 && !release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return static_cast<int>(i) + 10;
      },
      std::make_shared<folders::StopSignal>(), wakes->Wake());
  EXPECT_FALSE(map.TryTake(0));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(wakes->count, 0);
  release = true;
  EXPECT_EQ(wakes->Take(map, 0), 10);
  EXPECT_EQ(wakes->Take(map, 1), 11);
}

// The pool gives no thread: every job runs on the consumer's thread, in order.
TEST(OrderedMap, RunsTheJobsItselfWhenThePoolGivesNoThread) {
  for (const auto how :
       {threads::testing::Fault::kRefused, threads::testing::Fault::kOutOfMemory}) {
    threads::testing::FailNext(threads::testing::Point::kSubmission, 1, how);
    const std::thread::id consumer = std::this_thread::get_id();
    std::vector<std::size_t> ran;
    OrderedMap<bool> map(
        5, 2,
        [&](std::size_t i, ClaimLimit&) {
          ran.push_back(i);
          return std::this_thread::get_id() == consumer;
        },
        std::make_shared<folders::StopSignal>(), nullptr);
    EXPECT_EQ(map.Runners(), 0);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(map.TryTake(i), std::optional<bool>(true));
    EXPECT_EQ(ran, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
  }
}

// The consumer leaves while a job is held (the scan ended): the map goes at once; the job ends
// later, stores its result in the state it shares with the map, and nothing else is claimed (a
// job claimed before the map went may still start: at most one per runner).
TEST(OrderedMap, GoesAtOnceWhileAJobIsHeldAndClaimsNothingMore) {
  // Shared with the job, which outlives the map.
  struct Held {
    std::atomic<bool> release{false};
    std::atomic<int> started{0};
    std::atomic<bool> ended{false};
  };
  const auto held = std::make_shared<Held>();
  {
    OrderedMap<int> map(
        100, 100,
        [held](std::size_t i, ClaimLimit&) {
          ++held->started;
          while (i == 0 && !held->release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          if (i == 0) held->ended = true;
          return 0;
        },
        std::make_shared<folders::StopSignal>(), [] {});
    while (held->started == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const int before = held->started;
  held->release = true;
  while (!held->ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_LE(held->started.load() - before, Pool::Main().Limit());
}

}  // namespace
}  // namespace pelmora::test
