// The pool and the count runners are sized by the processors the process may run on, not by the
// machine's: under taskset, a container's CPU set or start /affinity, a pool of twice the
// machine's cores would only queue threads behind each other.
#include <gtest/gtest.h>

#include <thread>

#include "platform/Threads.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sched.h>
#endif

namespace pelmora {
namespace {

#ifdef _WIN32
// The process may run on its lowest processor only, until this goes.
class OneProcessor {
 public:
  OneProcessor() {
    DWORD_PTR system = 0;
    GetProcessAffinityMask(GetCurrentProcess(), &mask_, &system);
    SetProcessAffinityMask(GetCurrentProcess(), mask_ & (~mask_ + 1));
  }
  ~OneProcessor() { SetProcessAffinityMask(GetCurrentProcess(), mask_); }
  OneProcessor(const OneProcessor&) = delete;
  OneProcessor& operator=(const OneProcessor&) = delete;

 private:
  DWORD_PTR mask_ = 0;
};
#else
// The calling thread (which the system asks about) may run on its lowest processor only.
class OneProcessor {
 public:
  OneProcessor() {
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(0, sizeof set, &set);
    int lowest = 0;
    while (!CPU_ISSET(lowest, &set)) ++lowest;
    CPU_ZERO(&set);
    CPU_SET(lowest, &set);
    sched_setaffinity(0, sizeof set, &set);
  }
};
#endif

TEST(Cores, CountsTheProcessorsTheProcessMayRunOn) {
  const int all = threads::UsableCores();
  ASSERT_GE(all, 1);
  if (all < 2) GTEST_SKIP() << "needs a second processor to take away";
  int restricted = 0;
  std::thread([&restricted] {
    const OneProcessor one;
    restricted = threads::UsableCores();
  }).join();
  EXPECT_EQ(restricted, 1);
  EXPECT_EQ(threads::UsableCores(), all);
}

}  // namespace
}  // namespace pelmora
