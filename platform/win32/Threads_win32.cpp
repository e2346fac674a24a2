/*
 * Starts detached threads and counts the processors this process may use. StartDetached passes the
 * body to Run as a heap object whose ownership moves to the new thread. UsableCores gathers the
 * facts from the system, and UsableCoresOf decides on them without asking it anything.
 */
#include "platform/win32/Threads_win32.h"

#include <windows.h>

#include <bit>
#include <memory>
#include <new>
#include <thread>

#include "platform/Threads.h"
#include "platform/win32/SystemProc_win32.h"
#include "platform/win32/SystemText_win32.h"

namespace pelmora::threads {

namespace {

DWORD WINAPI Run(void* parameter) {
  const std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(parameter));
  (*body)();
  return 0;
}

}  // namespace

bool StartDetached(std::function<void()> body, std::string& error) {
  std::unique_ptr<std::function<void()>> owned;
  try {
    if (InjectedFault(testing::Point::kThreadStart, error)) return false;
    owned = std::make_unique<std::function<void()>>(std::move(body));
  } catch (const std::bad_alloc&) {
    error = OutOfMemoryText();
    return false;
  }
  // The new thread may run and free the body before this call returns, so after success the
  // pointer may only be released, not used. On failure owned still frees it.
  const HANDLE thread = CreateThread(nullptr, 0, Run, owned.get(), 0, nullptr);
  if (!thread) {
    error = win32::SystemErrorText(GetLastError());
    return false;
  }
  owned.release();  // the thread owns it now
  CloseHandle(thread);
  return true;
}

int UsableCoresOf(const ProcessorFacts& facts) {
  // A mask narrower than the system's is a restriction and its bits are counted: 0x0F of 0xFF
  // gives 4. Equal masks of 0xFF with 16 processors in all groups give 16, as one mask covers a
  // single group.
  const bool restricted = facts.masks && facts.process != 0 && facts.process != facts.system;
  if (restricted || (facts.masks && facts.process != 0 && facts.allGroups == 0))
    return std::popcount(facts.process);
  return static_cast<int>(facts.allGroups);
}

int UsableCores() {
  // Windows 7 and later; Vista has one group only.
  using ActiveCountFn = DWORD(WINAPI*)(WORD);
  static const auto activeCount =
      win32::SystemProc<ActiveCountFn>(L"kernel32.dll", "GetActiveProcessorCount");
  ProcessorFacts facts;
  DWORD_PTR process = 0, system = 0;
  facts.masks = GetProcessAffinityMask(GetCurrentProcess(), &process, &system) != 0;
  facts.process = process;
  facts.system = system;
  facts.allGroups = activeCount ? activeCount(ALL_PROCESSOR_GROUPS) : 0;
  if (const int cores = UsableCoresOf(facts); cores > 0) return cores;
  // May itself be 0 when the count is unknown.
  return static_cast<int>(std::thread::hardware_concurrency());
}

std::string OutOfMemoryText() {
  return win32::SystemErrorText(ERROR_NOT_ENOUGH_MEMORY);
}

std::string NoMoreThreadsText() {
  return win32::SystemErrorText(ERROR_NOT_ENOUGH_MEMORY);
}

}  // namespace pelmora::threads
