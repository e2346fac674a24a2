// The one hand-over from worker threads to the main thread.
//
// A thread places a request: Synchronize blocks until the main thread has run it, Post returns at
// once and the request carries its own ending. The main thread runs the requests one at a time, in
// arrival order, whenever it handles its messages: in its idle loop and inside a running scan.
// Each delivery costs the same however many requests wait: only its own requester is woken. When
// the main loop ends the hand-over is closed: waiting requests are let go without being run, and
// later ones are refused at once, so no worker can hold up the exit.
#pragma once

#include <functional>

namespace pelmora {

class HandOver {
 public:
  // The process-wide instance. It is never destroyed, so workers that outlive main() stay safe.
  static HandOver& Main();

  HandOver();
  ~HandOver();
  HandOver(const HandOver&) = delete;
  HandOver& operator=(const HandOver&) = delete;

  // Main thread, once its loop exists: how to wake the loop when a request arrives. The wake is
  // called on the worker's thread and must only post (never run the request itself). It runs
  // with the hand-over's lock held: once SetWake returns, the old wake is neither running nor
  // called again. A wake that throws is ignored: the request stays queued for the next pump.
  // The loop is woken only when it needs to be: not while ServePending runs (it looks at the queue
  // again before it returns), and once per ServePending at most: after a wake, later requests
  // wait for the serving that wake brings about.
  void SetWake(std::function<void()> wake);

  // Worker thread: has the main thread run task and waits for it. An exception thrown by task is
  // carried back and rethrown here. False, with task not run, once the hand-over is closed. Throws
  // std::bad_alloc, task not run, when the request cannot be queued; never once it is.
  bool Synchronize(const std::function<void()>& task);

  // Any thread: has the main thread run task(true) later, in arrival order with every other
  // request, and returns at once. task runs exactly once: with true on the main thread, or with
  // false when the hand-over is closed first (on the closing thread, or at once on this one when it
  // is closed already). task must not throw. Throws std::bad_alloc, task not run, when the request
  // cannot be queued; once it is queued Post returns normally, whatever the wake does.
  void Post(std::function<void(bool served)> task);

  // Any thread: wakes the main thread as a request would, with nothing to run (a result it waits
  // for is ready): its loop through the wake, or ServeOrWait.
  void Nudge();

  // Main thread without a loop: waits until a request has been queued, or Nudge called, since the
  // last serving began, then serves as ServePending. Returns at once once the hand-over is closed.
  int ServeOrWait();

  // Main thread: runs every request waiting now, and those that arrive while it runs them, one at
  // a time in arrival order. Returns how many.
  int ServePending();

  // Any thread: how many requests wait to be served.
  int Waiting() const;

  // Main thread, when its loop has ended: releases waiting workers and refuses later requests.
  void Close();

  // Opens a closed hand-over again (tests that run several loops in one process).
  void Reopen();

 private:
  struct State;
  State* state_;
};

}  // namespace pelmora
