#include "workers/Pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/Threads.h"

namespace pelmora {
namespace {

using threads::testing::Fault;
using threads::testing::Point;

// A gate that jobs wait at until the test opens it.
class Gate {
 public:
  void Wait() {
    std::unique_lock lock(mutex_);
    ++waiting_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
  }
  void WaitForWaiting(int n) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return waiting_ >= n; });
  }
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int waiting_ = 0;
  bool open_ = false;
};

TEST(Pool, RunsEveryJobOnNoMoreThreadsThanItsLimitStartedOnlyWhenNeeded) {
  std::atomic<int> ran{0}, running{0}, peak{0};
  {
    Pool pool(3);
    EXPECT_EQ(pool.Threads(), 0);
    for (int i = 0; i < 300; ++i) {
      std::string error;
      ASSERT_TRUE(pool.Submit(
          [&] {
            const int now = ++running;
            for (int seen = peak.load(); now > seen && !peak.compare_exchange_weak(seen, now);) {
            }
            std::this_thread::yield();
            --running;
            ++ran;
          },
          error));
      EXPECT_LE(pool.Threads(), 3);
    }
  }  // the pool runs what is queued before it goes
  EXPECT_EQ(ran.load(), 300);
  EXPECT_LE(peak.load(), 3);
}

TEST(Pool, TryRunTakesOnlyAnIdleOrNewThreadAndOtherwiseLeavesTheJob) {
  Pool pool(2);
  Gate gate;
  std::atomic<int> ran{0};
  const auto blocker = [&] {
    gate.Wait();
    ++ran;
  };
  std::function<void()> first = blocker;
  ASSERT_TRUE(pool.TryRun(first));  // a new thread, below the limit
  std::string error;
  ASSERT_TRUE(pool.Submit(blocker, error));
  gate.WaitForWaiting(2);
  ASSERT_TRUE(pool.Submit([&] { ++ran; }, error));  // queued behind the two

  std::function<void()> job = [&] { ran += 10; };
  EXPECT_FALSE(pool.TryRun(job));  // every thread busy: never queued
  ASSERT_TRUE(job);                // still the caller's
  job();
  EXPECT_EQ(ran.load(), 10);
  gate.Open();
  // Once a thread is idle again, it takes the job at once.
  std::function<void()> later = [&] { ran += 100; };
  while (!pool.TryRun(later)) std::this_thread::yield();
  while (ran.load() != 113) std::this_thread::yield();
  EXPECT_EQ(pool.Threads(), 2);
}

TEST(Pool, FailuresToStartOrSubmit) {
  {
    // No thread yet and none to be had: the job is not run and the system's text comes back.
    Pool pool(2);
    for (const Fault how : {Fault::kRefused, Fault::kOutOfMemory}) {
      threads::testing::FailNext(Point::kThreadStart, 1, how);
      std::string error;
      bool ran = false;
      EXPECT_FALSE(pool.Submit([&] { ran = true; }, error));
      EXPECT_EQ(error,
                how == Fault::kRefused ? threads::NoMoreThreadsText() : threads::OutOfMemoryText());
      EXPECT_FALSE(ran);
      EXPECT_EQ(pool.Threads(), 0);
    }
  }
  {
    // A thread is there: a second one that cannot start only means the first takes the job later.
    Pool pool(2);
    Gate gate;
    std::atomic<int> ran{0};
    std::string error;
    ASSERT_TRUE(pool.Submit([&] { gate.Wait(); }, error));
    gate.WaitForWaiting(1);
    threads::testing::FailNext(Point::kThreadStart, 1, Fault::kOutOfMemory);
    EXPECT_TRUE(pool.Submit([&] { ++ran; }, error));
    EXPECT_EQ(pool.Threads(), 1);
    std::function<void()> job = [&] { ++ran; };
    threads::testing::FailNext(Point::kThreadStart, 1, Fault::kRefused);
    EXPECT_FALSE(pool.TryRun(job));  // the new thread it wanted did not start
    EXPECT_TRUE(job);
    gate.Open();
    while (ran.load() != 1) std::this_thread::yield();
  }
  {
    // The same with the first thread idle: the job reckons that thread its own, so when the
    // second cannot start the idle one has to be woken for it.
    Pool pool(2);
    std::mutex mutex;
    std::condition_variable changed;
    int ran = 0;
    const auto job = [&] {
      std::lock_guard lock(mutex);
      ++ran;
      changed.notify_all();
    };
    std::string error;
    ASSERT_TRUE(pool.Submit(job, error));
    while (pool.Idle() != 1) std::this_thread::yield();
    threads::testing::FailNext(Point::kThreadStart, 1, Fault::kOutOfMemory);
    EXPECT_TRUE(pool.Submit(job, error));
    std::unique_lock lock(mutex);
    // A watchdog, not a measure of speed: a job left unrun would otherwise hang the test.
    EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return ran == 2; }));
  }
  {
    // A submission that fails on the way leaves nothing behind; TryRun keeps the job.
    Pool pool(2);
    threads::testing::FailNext(Point::kSubmission, 2, Fault::kOutOfMemory);
    std::string error;
    EXPECT_FALSE(pool.Submit([] {}, error));
    EXPECT_EQ(error, threads::OutOfMemoryText());
    std::function<void()> job = [] {};
    EXPECT_FALSE(pool.TryRun(job));
    EXPECT_TRUE(job);
    EXPECT_EQ(pool.Threads(), 0);
  }
}

}  // namespace
}  // namespace pelmora
