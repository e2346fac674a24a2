// One job run beside the calling thread on an idle pool thread, or by the caller itself when no
// thread is idle, or when the helper has not begun it by the time the caller needs it. Used where
// the caller must wait for the job: it never waits behind queued work, nor for a helper that is
// slow to wake.
#pragma once

#include <exception>
#include <functional>
#include <memory>

#include "platform/Folders.h"

namespace pelmora {

class Beside {
 public:
  // Hands job to an idle helper thread when one is free now; otherwise keeps it for Wait. job may
  // throw: its error comes back from Wait.
  Beside(folders::WalkHelpers& helpers, std::function<void()> job);
  // Waits for a job still running on its helper (an error on the caller's side unwinds through
  // here); a job not begun is dropped unrun.
  ~Beside();
  Beside(const Beside&) = delete;
  Beside& operator=(const Beside&) = delete;

  // Runs the job here unless a helper has begun it, else waits for the helper; rethrows the job's
  // error. Once only.
  void Wait();

 private:
  struct Shared;
  // True when the job is the caller's (never lent, or taken back before the helper began it);
  // otherwise waits until the helper has ended it.
  bool TakeBack();
  std::shared_ptr<Shared> shared_;  // also held by the job while a helper runs it
  std::function<void()> job_;       // the caller's copy, until Wait runs or drops it
  bool lent_ = false;               // a helper was given the job
};

}  // namespace pelmora
