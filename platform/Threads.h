// System threads for the worker pool, with the system's own text when none can be made, and a
// seam through which tests make thread starts and task submissions fail.
#pragma once

#include <functional>
#include <string>

namespace pelmora::threads {

// Runs body on a new thread with the system's default priority and stack size; nobody joins it.
// False, with error set to the system's text and body not run, when no thread can be created
// (out of memory included).
bool StartDetached(std::function<void()> body, std::string& error);

// How many threads the process can run at once: the processors it may run on (a CPU set given
// by taskset or a container counts, not the machine's whole); at least 1. Asked once.
int Cores();

// The same, asked of the system each time; 0 or less when it cannot tell.
int UsableCores();

// The system's text for running out of memory, as a failed start reports it.
std::string OutOfMemoryText();

// The system's text for refusing another thread.
std::string NoMoreThreadsText();

namespace testing {

enum class Fault {
  kRefused,      // the system gives no thread
  kOutOfMemory,  // an allocation on the way throws std::bad_alloc
};

// Where a fault is injected: the start of a system thread, or the handing of a task to a pool.
enum class Point { kThreadStart, kSubmission };

// Tests only: the next `count` passes through `where` fail with `how`. Any thread.
void FailNext(Point where, int count, Fault how);

}  // namespace testing

// Every place that starts a thread or submits a task asks this first. False when nothing is armed
// there; true, with error set to the system's text, for an armed refusal; throws std::bad_alloc for
// an armed out-of-memory, as the allocation on that path would. Any thread.
bool InjectedFault(testing::Point where, std::string& error);

}  // namespace pelmora::threads
