#include "cmdline/Window.h"

#include <cstdlib>
#include <string_view>

namespace pelmora::cmdline {
namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Toolkit platforms that talk to a display server and so need DISPLAY or WAYLAND_DISPLAY. Any
// other name (offscreen, minimal, vnc, linuxfb, eglfs, one we do not know) is left to the toolkit.
bool NeedsDisplayServer(std::string_view platform) {
  platform = platform.substr(0, platform.find(':'));  // "xcb:option=value"
  return platform == "xcb" || platform.starts_with("wayland");
}

// QT_QPA_PLATFORM is a ";"-separated list that the toolkit tries in order.
bool AllNeedDisplayServer(std::string_view platforms) {
  while (true) {
    const std::size_t end = platforms.find(';');
    if (!NeedsDisplayServer(platforms.substr(0, end))) return false;
    if (end == std::string_view::npos) return true;
    platforms.remove_prefix(end + 1);
  }
}

}  // namespace

DisplayEnvironment DisplayEnvironment::FromProcess() {
  DisplayEnvironment environment{Env("DISPLAY"), Env("WAYLAND_DISPLAY"), std::nullopt};
  if (std::getenv("QT_QPA_PLATFORM")) environment.platform = Env("QT_QPA_PLATFORM");
  return environment;
}

std::optional<Answer> BeforeWindow(const std::vector<std::string>& args,
                                   const std::optional<DisplayEnvironment>& display,
                                   Arguments& arguments) {
  if (auto answer = Parse(Program::kWindow, args, arguments)) return answer;
  if (!display || !display->display.empty() || !display->waylandDisplay.empty()) return {};
  if (display->platform && !display->platform->empty() && !AllNeedDisplayServer(*display->platform))
    return {};
  return Answer{1,
                {},
                std::string(NameOf(Program::kWindow)) +
                    ": no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is "
                    "set); pelmora-census prints the census without one\n"};
}

}  // namespace pelmora::cmdline
