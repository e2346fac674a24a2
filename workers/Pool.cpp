#include "workers/Pool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <new>

#include "platform/Threads.h"

namespace pelmora {

struct Pool::State {
  mutable std::mutex mutex;
  std::condition_variable work;              // a job waits, or the pool is ending
  std::condition_variable gone;              // a thread has left (tests' pools only)
  std::deque<std::function<void()>> lent;    // guarded by mutex: TryRun's jobs, taken first
  std::deque<std::function<void()>> queued;  // guarded by mutex: Submit's jobs, in order
  int threads = 0;                           // guarded by mutex: started and not yet left
  int idle = 0;                              // guarded by mutex: waiting for work
  bool ending = false;                       // guarded by mutex

  // Whether an idle thread is not yet spoken for by a waiting job. Under mutex.
  bool FreeThread() const { return static_cast<std::size_t>(idle) > lent.size() + queued.size(); }
};

Pool& Pool::Main() {
  static Pool* const main = new Pool(2 * threads::Cores());  // never destroyed
  return *main;
}

Pool::Pool(int limit) : limit_(limit < 1 ? 1 : limit), state_(new State) {}

Pool::~Pool() {
  {
    std::unique_lock lock(state_->mutex);
    state_->ending = true;
    state_->work.notify_all();
    state_->gone.wait(lock, [this] { return state_->threads == 0; });
  }
  delete state_;
}

int Pool::Threads() const {
  std::lock_guard lock(state_->mutex);
  return state_->threads;
}

int Pool::Idle() const {
  std::lock_guard lock(state_->mutex);
  return state_->idle;
}

bool Pool::StartThread(std::function<void()> first, std::string& error) {
  bool started = false;
  try {
    started = threads::StartDetached(
        [this, first = std::move(first)]() mutable { Loop(std::move(first)); }, error);
  } catch (const std::bad_alloc&) {
    error = threads::OutOfMemoryText();
  }
  if (started) return true;
  std::lock_guard lock(state_->mutex);
  --state_->threads;
  state_->gone.notify_all();
  return false;
}

bool Pool::Submit(std::function<void()> job, std::string& error) {
  try {
    if (threads::InjectedFault(threads::testing::Point::kSubmission, error)) return false;
    std::unique_lock lock(state_->mutex);
    if (state_->threads == 0) {
      // The first thread carries the job itself: when it cannot start, nothing is left queued.
      ++state_->threads;
      lock.unlock();
      return StartThread(std::move(job), error);
    }
    state_->queued.push_back(std::move(job));
    if (state_->FreeThread() || state_->threads >= limit_) {
      state_->work.notify_one();
      return true;
    }
    ++state_->threads;
    lock.unlock();
    std::string ignored;
    // When it cannot start, the threads already there take the job: a busy one when it comes
    // back for work, an idle one (the job counted it as spoken for) only when woken.
    if (!StartThread(nullptr, ignored)) state_->work.notify_one();
    return true;
  } catch (const std::bad_alloc&) {
    error = threads::OutOfMemoryText();
    return false;
  }
}

bool Pool::TryRun(std::function<void()>& job) {
  try {
    std::string ignored;
    if (threads::InjectedFault(threads::testing::Point::kSubmission, ignored)) return false;
    {
      std::lock_guard lock(state_->mutex);
      if (state_->FreeThread()) {
        state_->lent.push_back(std::move(job));
        state_->work.notify_one();
        return true;
      }
      if (state_->threads >= limit_ || state_->ending) return false;
      ++state_->threads;
    }
    // A new thread takes the job as its first; if it cannot start, the job comes back.
    std::shared_ptr<std::function<void()>> held;
    std::function<void()> first;
    try {
      held = std::make_shared<std::function<void()>>(std::move(job));
      first = [held] { (*held)(); };
    } catch (const std::bad_alloc&) {
      if (held) job = std::move(*held);
      std::lock_guard lock(state_->mutex);
      --state_->threads;
      return false;
    }
    if (StartThread(std::move(first), ignored)) return true;
    job = std::move(*held);
    return false;
  } catch (const std::bad_alloc&) {
    return false;  // nothing was taken from job before the allocation failed
  }
}

void Pool::Loop(std::function<void()> first) {
  if (first) {
    first();
    first = nullptr;  // whatever the job holds goes before this thread waits
  }
  std::unique_lock lock(state_->mutex);
  for (;;) {
    std::function<void()> job;
    if (!state_->lent.empty()) {
      job = std::move(state_->lent.front());
      state_->lent.pop_front();
    } else if (!state_->queued.empty()) {
      job = std::move(state_->queued.front());
      state_->queued.pop_front();
    } else if (state_->ending) {
      break;
    } else {
      ++state_->idle;
      state_->work.wait(lock);
      --state_->idle;
      continue;
    }
    lock.unlock();
    job();
    job = nullptr;
    lock.lock();
  }
  --state_->threads;
  state_->gone.notify_all();
}

}  // namespace pelmora
