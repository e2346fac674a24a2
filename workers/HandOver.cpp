#include "workers/HandOver.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

namespace pelmora {

namespace {

// One worker's request; it lives on the worker's stack while the worker waits for it.
struct Request {
  const std::function<void()>* task;
  bool finished = false;  // run (or refused): the worker may go
  bool ran = false;
  std::exception_ptr error;
};

}  // namespace

struct HandOver::State {
  std::mutex mutex;
  std::condition_variable finished;  // signalled when a request is run or refused
  std::deque<Request*> queue;        // guarded by mutex, in arrival order
  std::function<void()> wake;        // guarded by mutex; called with it held
  bool closed = false;               // guarded by mutex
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
}

bool HandOver::Synchronize(const std::function<void()>& task) {
  Request request{&task, false, false, nullptr};
  std::unique_lock lock(state_->mutex);
  if (state_->closed) return false;
  state_->queue.push_back(&request);
  if (state_->wake) state_->wake();
  state_->finished.wait(lock, [&request] { return request.finished; });
  if (request.error) std::rethrow_exception(request.error);
  return request.ran;
}

int HandOver::ServePending() {
  int served = 0;
  for (;;) {
    Request* request;
    {
      std::lock_guard lock(state_->mutex);
      if (state_->queue.empty()) return served;
      request = state_->queue.front();
      state_->queue.pop_front();
    }
    std::exception_ptr error;
    try {
      (*request->task)();
    } catch (...) {
      error = std::current_exception();
    }
    {
      std::lock_guard lock(state_->mutex);
      request->error = std::move(error);  // the worker alone holds it from here
      request->ran = true;
      request->finished = true;
    }
    state_->finished.notify_all();
    ++served;
  }
}

void HandOver::Close() {
  {
    std::lock_guard lock(state_->mutex);
    state_->closed = true;
    for (Request* request : state_->queue) request->finished = true;
    state_->queue.clear();
  }
  state_->finished.notify_all();
}

void HandOver::Reopen() {
  std::lock_guard lock(state_->mutex);
  state_->closed = false;
}

}  // namespace pelmora
