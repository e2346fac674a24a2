#include "workers/HandOver.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

namespace pelmora {

namespace {

// A blocked requester's own wake-up; it lives on that thread's stack while it waits.
struct Waiter {
  const std::function<void()>* task;
  std::condition_variable done;  // notified under the hand-over's lock, so the waiter outlives it
  bool finished = false;         // run (or refused): the requester may go
  bool ran = false;
  std::exception_ptr error;
};

// One request: a blocked requester, or a posted task that carries its own ending.
struct Request {
  Waiter* waiter = nullptr;
  std::function<void(bool)> posted;
};

}  // namespace

struct HandOver::State {
  // Once a request is queued it belongs to the queue: a wake that fails (the window's allocates)
  // must not turn into an error of the request, whose owner would then end it a second time. The
  // request waits for the next pump instead. A main thread that is serving, or has been woken
  // and not yet begun to serve, will come to the request without another wake: waking it per
  // request costs a system call each and wakes nothing. Called with mutex held.
  void Wake() noexcept {
    if (!wake || serving || woken) return;
    try {
      wake();
      woken = true;
    } catch (...) {
    }
  }

  // Tells a main thread in ServeOrWait that a request or a nudge has arrived. Called with mutex
  // held.
  void Arrived() noexcept {
    arrived = true;
    if (mainWaits) came.notify_one();
  }

  std::mutex mutex;
  std::condition_variable came;  // a request or a nudge, for ServeOrWait
  bool arrived = false;          // guarded by mutex: since the last serving began
  bool mainWaits = false;        // guarded by mutex: the main thread waits in ServeOrWait
  std::deque<Request> queue;     // guarded by mutex, in arrival order
  std::function<void()> wake;    // guarded by mutex; called with it held
  bool closed = false;           // guarded by mutex
  // guarded by mutex: the main thread is inside ServePending and looks at the queue again before
  // it leaves, so a request queued meanwhile is served without a wake
  bool serving = false;
  bool woken = false;  // guarded by mutex: a wake was sent and no serving has begun since
};

HandOver& HandOver::Main() {
  static HandOver* const main = new HandOver;  // never destroyed: workers may outlive main()
  return *main;
}

HandOver::HandOver() : state_(new State) {}

HandOver::~HandOver() {
  Close();
  delete state_;
}

void HandOver::SetWake(std::function<void()> wake) {
  // Under the lock, so that once this returns the old wake is neither running nor called again.
  std::lock_guard lock(state_->mutex);
  state_->wake = std::move(wake);
  state_->woken = false;  // the old wake's message may never reach the new loop
}

bool HandOver::Synchronize(const std::function<void()>& task) {
  Waiter waiter{&task, {}, false, false, nullptr};
  std::unique_lock lock(state_->mutex);
  if (state_->closed) return false;
  state_->queue.push_back(Request{&waiter, nullptr});
  state_->Arrived();
  state_->Wake();
  waiter.done.wait(lock, [&waiter] { return waiter.finished; });
  if (waiter.error) std::rethrow_exception(waiter.error);
  return waiter.ran;
}

void HandOver::Post(std::function<void(bool served)> task) {
  {
    std::lock_guard lock(state_->mutex);
    if (!state_->closed) {
      state_->queue.push_back(Request{nullptr, std::move(task)});
      state_->Arrived();
      state_->Wake();
      return;
    }
  }
  task(false);
}

void HandOver::Nudge() {
  const std::lock_guard lock(state_->mutex);
  state_->Arrived();
  state_->Wake();
}

int HandOver::ServeOrWait() {
  {
    std::unique_lock lock(state_->mutex);
    state_->mainWaits = true;
    state_->came.wait(lock, [this] { return state_->arrived || state_->closed; });
    state_->mainWaits = false;
  }
  return ServePending();
}

int HandOver::ServePending() {
  int served = 0;
  {
    const std::lock_guard lock(state_->mutex);
    state_->serving = true;
    state_->woken = false;
    state_->arrived = false;
  }
  // Leaves serving under the same lock as it finds the queue empty, so a request is either seen
  // here or queued after serving ends, when it wakes the loop itself. A task that throws leaves
  // through the guard, so later requests wake the loop again.
  struct Leave {
    State& s;
    bool left = false;
    ~Leave() {
      if (left) return;
      const std::lock_guard lock(s.mutex);
      s.serving = false;
    }
  } leave{*state_};
  for (;;) {
    Request request;
    {
      std::lock_guard lock(state_->mutex);
      if (state_->queue.empty()) {
        state_->serving = false;
        leave.left = true;
        return served;
      }
      request = std::move(state_->queue.front());
      state_->queue.pop_front();
    }
    ++served;
    if (!request.waiter) {
      request.posted(true);
      continue;
    }
    std::exception_ptr error;
    try {
      (*request.waiter->task)();
    } catch (...) {
      error = std::current_exception();
    }
    std::lock_guard lock(state_->mutex);
    request.waiter->error = std::move(error);  // the requester alone holds it from here
    request.waiter->ran = true;
    request.waiter->finished = true;
    request.waiter->done.notify_one();
  }
}

int HandOver::Waiting() const {
  const std::lock_guard lock(state_->mutex);
  return static_cast<int>(state_->queue.size());
}

void HandOver::Close() {
  std::deque<Request> refused;
  {
    std::lock_guard lock(state_->mutex);
    state_->closed = true;
    state_->came.notify_all();
    refused.swap(state_->queue);
    for (Request& request : refused) {
      if (!request.waiter) continue;
      request.waiter->finished = true;
      request.waiter->done.notify_one();
    }
  }
  for (Request& request : refused)
    if (!request.waiter) request.posted(false);
}

void HandOver::Reopen() {
  std::lock_guard lock(state_->mutex);
  state_->closed = false;
}

}  // namespace pelmora
