/*
 * Caches the terminal's width: the SIGWINCH handler only raises a flag, and the next
 * TerminalColumns call asks the terminal again.
 */
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>

#include "cli/Terminal.h"

namespace pelmora::census {

namespace {

std::atomic<bool> resized{true};  // the width is to be read (again)
std::atomic<std::size_t> columns{0};

extern "C" void OnResize(int) {
  resized.store(true, std::memory_order_relaxed);
}

}  // namespace

bool ErrorsToTerminal() {
  return isatty(STDERR_FILENO) == 1;
}

std::size_t TerminalColumns() {
  static const bool watching = [] {
    struct sigaction action {};
    action.sa_handler = OnResize;
    sigemptyset(&action.sa_mask);
    // Lets restartable system calls go on after a resize instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    return sigaction(SIGWINCH, &action, nullptr) == 0;
  }();
  // The flag is cleared before the width is read, so a resize in between is caught by the next
  // call. Without a handler, each call reads.
  if (resized.exchange(false, std::memory_order_relaxed) || !watching) {
    winsize size{};
    columns.store(ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0,
                  std::memory_order_relaxed);
  }
  return columns.load(std::memory_order_relaxed);
}

}  // namespace pelmora::census
