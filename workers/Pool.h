// The bounded set of threads that runs the size workers' bodies and lends idle threads to walks.
//
// Threads are started when work finds none idle, up to the limit, and then stay for the life of
// the pool. The process-wide pool is never destroyed, so the process may end with bodies still
// queued or running and nothing is destroyed under them.
#pragma once

#include <functional>
#include <string>

#include "platform/Walk.h"

namespace pelmora {

class Pool : public folders::WalkHelpers {
 public:
  // The process-wide pool: twice as many threads as the machine has cores. Never destroyed.
  static Pool& Main();

  explicit Pool(int limit);
  // Tests only: runs what is queued, then waits until every thread has left. Jobs must not wait
  // for anything that outlives the pool.
  ~Pool() override;
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  // Queues job behind earlier ones and returns at once; a thread is started when none is free and
  // fewer than the limit run. False, with error set to the system's text and job dropped unrun,
  // only when the pool has no thread and none can be started (out of memory included). Called by
  // one thread at a time (the main thread). job must not throw.
  bool Submit(std::function<void()> job, std::string& error);

  // Any thread: hands job to a thread that is idle now (or to a new one, below the limit) and
  // returns true; returns false, leaving job with the caller, otherwise. Never queues it behind
  // other work, so a caller that waits for the job cannot deadlock. job must not throw.
  bool TryRun(std::function<void()>& job) override;

  // Threads started so far (tests, the benchmark's notes).
  int Threads() const;
  // Threads waiting for work now (tests).
  int Idle() const;
  int Limit() const { return limit_; }

 private:
  struct State;
  void Loop(std::function<void()> first);
  // Starts a thread that runs first, then queued work; its place in the count was taken under the
  // lock by the caller and is given back when the start fails.
  bool StartThread(std::function<void()> first, std::string& error);

  const int limit_;
  State* const state_;
};

}  // namespace pelmora
