// The count walks of the mailboxes after the one whose row is being made, run on the worker pool
// while the main thread makes rows, so that most rows find their counts walked already. Only the
// walks move: rows, their order, their path checks and their errors stay on the main thread, each
// at its own row. A runner applies the row's own path check before it walks, in mailbox order, and
// walks nothing at or past a mailbox whose check fails. Main thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "scan/Counts.h"

namespace pelmora {

class CountAhead {
 public:
  // How many mailboxes the walks ahead may run before the row being made. Runners that reach it
  // leave their pool threads and come back once the lead has shrunk to half; every return costs
  // a wake per runner and leaves a core idle meanwhile, so the lead is long (32 cost a fifth of
  // the census on thousands of small mailboxes). The counts are still read during the census.
  static constexpr std::size_t kLead = 512;

  // count mailboxes; folder(i) names the i-th. Nothing is walked before the first Take. stop, when
  // given, is the scan's own: once it is set (a newer scan has begun) the runners claim nothing
  // more and their walks stop at their next folder, as when the CountAhead goes.
  CountAhead(std::size_t count, std::function<std::string(std::size_t)> folder,
             std::shared_ptr<folders::StopSignal> stop = nullptr);
  // Drops the walks not yet started and stops the ones running; waits only until each has left
  // the folder it is listing.
  ~CountAhead();
  CountAhead(const CountAhead&) = delete;
  CountAhead& operator=(const CountAhead&) = delete;

  // Mailbox i's walk, for i = 0, 1, 2, ... in turn: the walk ahead's (waited for when it is
  // still running), or a walk here when no runner has come so far. Queues runners (one per pool
  // thread) whenever the walks ahead run short or this row waits. Throws what the walk threw, as a
  // walk here would. exists is the row's check that the folder exists. It runs first, and throws
  // before anything is taken, unless a runner's check of the same path has passed already: that
  // answer is the row's too, and the system is not asked twice. Empty: the row has checked already.
  MailBoxWalk Take(std::size_t i, const std::function<void()>& exists = {});

  // Runners queued or running (tests).
  int Runners() const;

 private:
  struct State;
  // Queues `wanted` more runners on the pool, counted as queued already. A runner checks and walks
  // the next mailbox nobody has claimed, again and again, until it is far ahead of the rows.
  void StartRunners(int wanted);
  // A runner's loop, on a pool thread.
  static void Run(State& state);

  const std::shared_ptr<State> state_;
};

}  // namespace pelmora
