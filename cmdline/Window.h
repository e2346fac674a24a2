// What the window program does with its command line before it opens its window: the answers
// of the options table, then, where a display server is needed, the check that one can be had.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cmdline/Answer.h"
#include "cmdline/Options.h"

namespace pelmora::cmdline {

// What a window program can open its window on, as the environment tells (Linux).
struct DisplayEnvironment {
  std::string display;                  // DISPLAY
  std::string waylandDisplay;           // WAYLAND_DISPLAY
  std::optional<std::string> platform;  // QT_QPA_PLATFORM, when set
  // The values of this process's environment.
  static DisplayEnvironment FromProcess();
};

// The window program's arguments (Parse for Program::kWindow); then, when a display environment
// is given, a refusal in one line (status 1) when no window can be opened: neither DISPLAY nor
// WAYLAND_DISPLAY set, and no toolkit platform chosen that needs neither. Nothing when the window
// may start.
std::optional<Answer> BeforeWindow(const std::vector<std::string>& args,
                                   const std::optional<DisplayEnvironment>& display,
                                   Arguments& arguments);

}  // namespace pelmora::cmdline
