#include "workers/Beside.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace pelmora {
namespace {

// Helpers that refuse every job, run each on a thread of their own, or hold it until told.
class TestHelpers : public folders::WalkHelpers {
 public:
  enum Mode { kRefuse, kThread, kHold };
  explicit TestHelpers(Mode mode) : mode_(mode) {}
  ~TestHelpers() override {
    for (auto& t : threads_) t.join();
  }
  bool TryRun(std::function<void()>& job) override {
    if (mode_ == kRefuse) return false;
    if (mode_ == kThread) {
      threads_.emplace_back(std::move(job));
    } else if (mode_ == kHold) {
      held_.push_back(std::move(job));
    }
    return true;
  }
  void RunHeld() {
    for (auto& job : held_) threads_.emplace_back(std::move(job));
    held_.clear();
  }

 private:
  const Mode mode_;
  std::vector<std::thread> threads_;
  std::vector<std::function<void()>> held_;
};

// The job runs exactly once: on the helper when it has begun there, else on the caller in Wait,
// also when a helper accepted it but is slow to begin. Its error comes back from Wait.
TEST(Beside, TheJobRunsOnceOnTheHelperOrInWaitAndItsErrorComesBack) {
  const struct {
    const char* name;
    TestHelpers::Mode mode;
    bool onHelper;
  } cases[] = {{"no helper", TestHelpers::kRefuse, false},
               {"a helper begins it", TestHelpers::kThread, true},
               {"a helper too slow to begin", TestHelpers::kHold, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestHelpers helpers(c.mode);
    const auto caller = std::this_thread::get_id();
    std::atomic<int> runs{0};
    std::thread::id ranOn;
    {
      Beside beside(helpers, [&] {
        ranOn = std::this_thread::get_id();
        ++runs;
      });
      while (c.onHelper && runs.load() == 0) std::this_thread::yield();
      beside.Wait();
      helpers.RunHeld();  // comes round to it after all
    }
    EXPECT_EQ(ranOn != caller, c.onHelper);

    Beside failing(helpers, [] { throw std::runtime_error("walk failed"); });
    EXPECT_THROW(failing.Wait(), std::runtime_error);
    helpers.RunHeld();
    EXPECT_EQ(runs.load(), 1);
  }
}

// The caller fails while the job still runs: the unwinding waits for the job, which may still
// use what the caller owns, and a job not begun is never run.
TEST(Beside, AnErrorOnTheCallersSideWaitsForTheRunningJob) {
  for (const auto mode : {TestHelpers::kThread, TestHelpers::kRefuse, TestHelpers::kHold}) {
    TestHelpers helpers(mode);
    std::atomic<bool> started{false}, finished{false};
    try {
      Beside beside(helpers, [&] {
        started = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        finished = true;
      });
      while (mode == TestHelpers::kThread && !started) std::this_thread::yield();
      throw std::runtime_error("the folder walk failed");
    } catch (const std::runtime_error&) {
    }
    helpers.RunHeld();
    EXPECT_EQ(finished.load(), mode == TestHelpers::kThread) << mode;
  }
}

}  // namespace
}  // namespace pelmora
