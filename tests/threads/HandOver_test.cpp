#include "workers/HandOver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace pelmora {
namespace {

// Lets the test wait until n requests are queued. The loop is not woken once per request, so
// the queue itself is watched.
class Arrivals {
 public:
  explicit Arrivals(HandOver& handOver) : handOver_(handOver) {
    handOver.SetWake([] {});
  }
  void WaitFor(int n) {
    while (handOver_.Waiting() < n) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

 private:
  HandOver& handOver_;
};

TEST(HandOver, ServesOneAtATimeInArrivalOrderAndWaitsForEach) {
  HandOver handOver;
  Arrivals arrivals(handOver);
  std::vector<int> order;  // main thread only
  std::vector<std::thread> workers;
  std::atomic<int> returned{0};
  for (int i = 0; i < 4; ++i) {
    workers.emplace_back([&, i] {
      EXPECT_TRUE(handOver.Synchronize([&order, i] { order.push_back(i); }));
      ++returned;
    });
    arrivals.WaitFor(i + 1);  // the next worker asks only after this one has asked
  }
  EXPECT_EQ(returned.load(), 0);  // nobody is let go before the main thread has served
  EXPECT_EQ(handOver.ServePending(), 4);
  for (auto& w : workers) w.join();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(handOver.ServePending(), 0);
  handOver.SetWake(nullptr);
}

TEST(HandOver, CarriesTheTasksErrorBackToTheWorker) {
  HandOver handOver;
  Arrivals arrivals(handOver);
  std::string caught;
  std::thread worker([&] {
    try {
      handOver.Synchronize([] { throw std::runtime_error("from the main thread"); });
    } catch (const std::runtime_error& e) {
      caught = e.what();
    }
  });
  arrivals.WaitFor(1);
  EXPECT_EQ(handOver.ServePending(), 1);  // the main thread goes on
  worker.join();
  EXPECT_EQ(caught, "from the main thread");
  handOver.SetWake(nullptr);
}

TEST(HandOver, CloseLetsWaitingWorkersGoAndRefusesLaterRequests) {
  HandOver handOver;
  Arrivals arrivals(handOver);
  std::atomic<bool> ran{false};
  bool answer = true;
  std::thread worker([&] { answer = handOver.Synchronize([&] { ran = true; }); });
  arrivals.WaitFor(1);
  handOver.Close();
  worker.join();
  EXPECT_FALSE(answer);
  EXPECT_FALSE(handOver.Synchronize([&] { ran = true; }));  // at once, from any thread
  EXPECT_EQ(handOver.ServePending(), 0);
  EXPECT_FALSE(ran.load());

  handOver.Reopen();
  std::thread again([&] { answer = handOver.Synchronize([&] { ran = true; }); });
  arrivals.WaitFor(1);
  EXPECT_EQ(handOver.ServePending(), 1);
  again.join();
  EXPECT_TRUE(answer);
  EXPECT_TRUE(ran.load());
  handOver.SetWake(nullptr);
}

// Posted requests take their place in the one arrival order beside blocking ones, and each ends
// exactly once: run on the main thread, or refused when the hand-over closes.
TEST(HandOver, PostedRequestsShareTheOrderAndEndExactlyOnce) {
  HandOver handOver;
  Arrivals arrivals(handOver);
  std::vector<std::string> log;  // main thread, and the closing thread (the same here)
  const auto post = [&](std::string name) {
    handOver.Post(
        [&log, name](bool served) { log.push_back((served ? "ran " : "refused ") + name); });
  };
  post("p0");
  std::thread worker([&] { handOver.Synchronize([&] { log.push_back("ran s1"); }); });
  arrivals.WaitFor(2);
  post("p2");
  EXPECT_TRUE(log.empty());  // posting returns before anything runs
  EXPECT_EQ(handOver.ServePending(), 3);
  worker.join();
  EXPECT_EQ(log, (std::vector<std::string>{"ran p0", "ran s1", "ran p2"}));

  post("p3");
  handOver.Close();
  post("p4");  // closed already: refused at once, on this thread
  EXPECT_EQ(handOver.ServePending(), 0);
  EXPECT_EQ(log,
            (std::vector<std::string>{"ran p0", "ran s1", "ran p2", "refused p3", "refused p4"}));
  handOver.SetWake(nullptr);
}

// Many requesters at once: each is let go when its own request has run, none lost or run twice.
TEST(HandOver, ManyRequestersEachGetTheirOwnAnswer) {
  HandOver handOver;
  Arrivals arrivals(handOver);
  constexpr int kWorkers = 64;
  std::vector<int> served(kWorkers, 0);  // main thread only
  std::vector<std::thread> workers;
  for (int i = 0; i < kWorkers; ++i)
    workers.emplace_back(
        [&, i] { EXPECT_TRUE(handOver.Synchronize([&served, i] { ++served[i]; })); });
  arrivals.WaitFor(kWorkers);
  EXPECT_EQ(handOver.ServePending(), kWorkers);
  for (auto& w : workers) w.join();
  EXPECT_EQ(served, std::vector<int>(kWorkers, 1));
  handOver.SetWake(nullptr);
}

// A wake that throws (the window's wake allocates) after the request is queued. The request is
// the queue's from then on: Post and Synchronize return as if the wake had worked, the request
// runs at the next pump, and whoever owns it ends it exactly once.
TEST(HandOver, AWakeThatThrowsOnlyDelaysTheRequestToTheNextPump) {
  HandOver handOver;
  std::atomic<int> wakes{0};
  handOver.SetWake([&wakes] {
    ++wakes;
    throw std::bad_alloc();
  });

  // As a size worker posts: the request ends the worker, and so does the poster when Post throws.
  for (int round = 0; round < 2; ++round) {
    auto* worker = new int(41 + round);
    int released = 0, shown = 0;
    try {
      handOver.Post([worker, &released, &shown](bool served) {
        if (served) shown = *worker;
        delete worker;
        ++released;
      });
    } catch (const std::bad_alloc&) {
      delete worker;  // Post threw, so nothing can have been queued
      ++released;
    }
    EXPECT_EQ(handOver.ServePending(), 1) << round;
    EXPECT_EQ(shown, 41 + round) << round;
    EXPECT_EQ(released, 1) << round;
  }

  // A blocking request: Synchronize waits for its run rather than leaving it queued behind.
  std::atomic<bool> threw{false}, ran{false};
  bool answer = false;
  std::thread requester([&] {
    try {
      answer = handOver.Synchronize([&ran] { ran = true; });
    } catch (...) {
      threw = true;
    }
  });
  // Served only once it is queued: a request queued while a serving runs wakes nobody (that
  // serving takes it), and the wake it tries is what this counts.
  while (handOver.Waiting() == 0 && !threw)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  while (handOver.ServePending() == 0 && !threw)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  requester.join();
  EXPECT_FALSE(threw.load());
  EXPECT_TRUE(answer);
  EXPECT_TRUE(ran.load());
  EXPECT_EQ(wakes.load(), 3);
  handOver.SetWake(nullptr);
}

// Only a wake that went out spares the next request its own: after one that threw, and after a
// new loop has given its wake (the old one's message may never reach it), the next request wakes
// the loop again, with nothing served between.
TEST(HandOver, ANewOrAFailedWakeIsTriedAgainByTheNextRequest) {
  HandOver handOver;
  int failing = 0, old = 0, fresh = 0;
  handOver.SetWake([&failing] {
    if (++failing == 1) throw std::bad_alloc();
  });
  handOver.Post([](bool) {});
  handOver.Post([](bool) {});
  handOver.Post([](bool) {});
  EXPECT_EQ(failing, 2);  // the first threw, the second went out, the third was spared

  handOver.SetWake([&old] { ++old; });
  handOver.Post([](bool) {});
  handOver.SetWake([&fresh] { ++fresh; });
  handOver.Post([](bool) {});
  handOver.Post([](bool) {});
  EXPECT_EQ(old, 1);
  EXPECT_EQ(fresh, 1);
  EXPECT_EQ(handOver.ServePending(), 6);
  handOver.SetWake(nullptr);
}

// The loop is woken once for a burst of requests, not per request, and none is lost: a request
// queued while the main thread serves is served by that same pass, and one queued after it has
// ended wakes the loop again.
TEST(HandOver, WakesOncePerServingAndLosesNoRequestQueuedWhileServing) {
  HandOver handOver;
  std::atomic<int> wakes{0};
  handOver.SetWake([&wakes] { ++wakes; });
  std::vector<std::string> log;  // main thread only
  for (int i = 0; i < 3; ++i) handOver.Post([&log](bool) { log.push_back("burst"); });
  EXPECT_EQ(wakes.load(), 1);

  // The first request, run on the main thread, has another thread post while it runs.
  handOver.Post([&](bool) {
    std::thread poster([&] { handOver.Post([&log](bool) { log.push_back("while serving"); }); });
    poster.join();
    log.push_back("first");
  });
  EXPECT_EQ(wakes.load(), 1);
  EXPECT_EQ(handOver.ServePending(), 5);
  EXPECT_EQ(log, (std::vector<std::string>{"burst", "burst", "burst", "first", "while serving"}));
  EXPECT_EQ(wakes.load(), 1);

  handOver.Post([&log](bool) { log.push_back("after"); });
  EXPECT_EQ(wakes.load(), 2);
  EXPECT_EQ(handOver.ServePending(), 1);
  handOver.SetWake(nullptr);
}

// A real loop that sleeps until woken, with workers posting and asking all the while: every
// request is served. A lost wake-up leaves the loop asleep, and the watchdog names this test.
TEST(HandOver, ALoopThatSleepsUntilWokenServesEveryRequest) {
  HandOver handOver;
  std::mutex mutex;
  std::condition_variable changed;
  bool woken = false;  // mutex
  handOver.SetWake([&] {
    {
      const std::lock_guard lock(mutex);
      woken = true;
    }
    changed.notify_all();
  });
  constexpr int kWorkers = 4;
  constexpr int kEach = 2000;
  std::atomic<int> done{0};
  int served = 0;  // main thread only
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w)
    workers.emplace_back([&, w] {
      for (int i = 0; i < kEach; ++i) {
        if ((i + w) % 3 == 0) {
          EXPECT_TRUE(handOver.Synchronize([&served] { ++served; }));
        } else {
          handOver.Post([&served](bool ran) { served += ran ? 1 : 0; });
        }
      }
      ++done;
    });
  while (served < kWorkers * kEach) {
    {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return woken; });
      woken = false;
    }
    handOver.ServePending();
  }
  for (auto& w : workers) w.join();
  EXPECT_EQ(served, kWorkers * kEach);
  EXPECT_EQ(done.load(), kWorkers);
  handOver.SetWake(nullptr);
}

}  // namespace
}  // namespace pelmora
