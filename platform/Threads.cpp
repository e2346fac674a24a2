#include "platform/Threads.h"

#include <algorithm>
#include <atomic>
#include <new>

namespace pelmora::threads {

namespace {

struct Armed {
  std::atomic<int> left{0};
  std::atomic<testing::Fault> how{testing::Fault::kRefused};
};

Armed armed[2];  // by testing::Point

}  // namespace

int Cores() {
  // Asked once: the system is asked through a file or a call each time.
  static const int cores = std::max(1, UsableCores());
  return cores;
}

bool InjectedFault(testing::Point where, std::string& error) {
  Armed& at = armed[static_cast<int>(where)];
  int left = at.left.load(std::memory_order_relaxed);
  do {
    if (left <= 0) return false;
  } while (!at.left.compare_exchange_weak(left, left - 1));
  if (at.how.load() == testing::Fault::kOutOfMemory) throw std::bad_alloc();
  error = NoMoreThreadsText();
  return true;
}

void testing::FailNext(Point where, int count, Fault how) {
  Armed& at = armed[static_cast<int>(where)];
  at.how.store(how);
  at.left.store(count);
}

}  // namespace pelmora::threads
