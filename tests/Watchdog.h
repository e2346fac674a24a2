// A watchdog for test programs whose faults show as deadlocks (threads, the window's loop): when
// one test runs past its limit, the program names the test and ends at once, so that a hang fails
// within seconds rather than after the whole run's timeout. Not a measure of speed: the limit is
// far above any test's time on a loaded machine under a sanitizer. PELMORA_WATCHDOG_SECONDS sets
// another limit (0: none, for a debugger).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace pelmora::test {

class Watchdog : public ::testing::EmptyTestEventListener {
 public:
  // Adds a watchdog to this program's tests; call during static initialisation. Returns true.
  static bool Install(int seconds) {
    if (const char* set = std::getenv("PELMORA_WATCHDOG_SECONDS")) seconds = std::atoi(set);
    if (seconds > 0) ::testing::UnitTest::GetInstance()->listeners().Append(new Watchdog(seconds));
    return true;
  }

  void OnTestStart(const ::testing::TestInfo& info) override {
    const std::lock_guard lock(mutex_);
    test_ = std::string(info.test_suite_name()) + "." + info.name();
    deadline_ = std::chrono::steady_clock::now() + limit_;
    changed_.notify_all();
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    const std::lock_guard lock(mutex_);
    test_.clear();
    changed_.notify_all();
  }
  void OnTestProgramEnd(const ::testing::UnitTest&) override { Stop(); }
  ~Watchdog() override { Stop(); }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  explicit Watchdog(int seconds) : limit_(seconds), thread_([this] { Watch(); }) {}

  void Stop() {
    {
      const std::lock_guard lock(mutex_);
      ended_ = true;
      changed_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
  }

  void Watch() {
    std::unique_lock lock(mutex_);
    while (!ended_) {
      if (test_.empty()) {
        changed_.wait(lock);
        continue;
      }
      const std::string test = test_;
      const auto deadline = deadline_;
      if (changed_.wait_until(lock, deadline, [&] { return ended_ || test_ != test; })) continue;
      if (deadline_ != deadline) continue;  // the same test ran again
      std::fprintf(stderr,
                   "\nWatchdog: %s still runs after %d s (a deadlock?); ending the tests.\n",
                   test.c_str(), static_cast<int>(limit_.count()));
      std::fflush(stderr);
      std::_Exit(3);  // nothing else may run: the test's threads are stuck
    }
  }

  const std::chrono::seconds limit_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string test_;                                // mutex_: the test that runs now, or empty
  std::chrono::steady_clock::time_point deadline_;  // mutex_
  bool ended_ = false;                              // mutex_
  std::thread thread_;                              // last: starts once the rest is made
};

}  // namespace pelmora::test
