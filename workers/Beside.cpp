#include "workers/Beside.h"

#include <condition_variable>
#include <mutex>

namespace pelmora {

struct Beside::Shared {
  std::mutex mutex;
  std::condition_variable done;
  bool started = false;   // guarded by mutex: the helper has begun the job
  bool taken = false;     // guarded by mutex: the caller took the job back before that
  bool finished = false;  // guarded by mutex: the helper has ended the job
  std::exception_ptr error;
};

Beside::Beside(folders::WalkHelpers& helpers, std::function<void()> job)
    : shared_(std::make_shared<Shared>()), job_(std::move(job)) {
  std::function<void()> lent = [shared = shared_, job = job_]() noexcept {
    {
      std::lock_guard lock(shared->mutex);
      if (shared->taken) return;
      shared->started = true;
    }
    std::exception_ptr error;
    try {
      job();
    } catch (...) {
      error = std::current_exception();
    }
    std::lock_guard lock(shared->mutex);
    shared->error = std::move(error);
    shared->finished = true;
    shared->done.notify_one();
  };
  lent_ = helpers.TryRun(lent);
}

bool Beside::TakeBack() {
  if (!lent_) return true;
  std::unique_lock lock(shared_->mutex);
  if (!shared_->started) {
    shared_->taken = true;
    return true;
  }
  shared_->done.wait(lock, [this] { return shared_->finished; });
  return false;
}

Beside::~Beside() {
  TakeBack();
}

void Beside::Wait() {
  if (TakeBack()) {
    // Not begun elsewhere: run it here rather than wait for a helper to come round to it.
    const std::function<void()> job = std::move(job_);
    job_ = nullptr;
    if (job) job();
    return;
  }
  std::exception_ptr error;
  {
    std::lock_guard lock(shared_->mutex);
    error = std::move(shared_->error);
  }
  if (error) std::rethrow_exception(error);
}

}  // namespace pelmora
