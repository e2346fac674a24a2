/*
 * Turns a program's arguments into either an Answer, the texts and exit status to give instead of
 * running, or nothing when the window may start. BeforeWindow walks the arguments, lets TakeValue
 * consume the folder options, and checks for a display last. The environment is read in
 * DisplayEnvironment::FromProcess alone, so the check itself works on values handed in. Print
 * writes an Answer and passes its status back.
 */
#include "ui/CommandLine.h"

#include <cstdlib>

#ifndef PELMORA_VERSION
#error "PELMORA_VERSION: the build passes the project's version"
#endif

namespace pelmora::cmdline {
namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  // A std::string must not be built from a null pointer, so an unset variable reads as empty, the
  // same as one set to nothing.
  return value ? value : "";
}

// Toolkit platforms that talk to a display server and so need DISPLAY or WAYLAND_DISPLAY. Any
// other name (offscreen, minimal, vnc, linuxfb, eglfs, one we do not know) is left to the toolkit.
bool NeedsDisplayServer(std::string_view platform) {
  // Without a ':' find returns npos and substr keeps the whole name.
  platform = platform.substr(0, platform.find(':'));  // "xcb:option=value"
  return platform == "xcb" || platform.starts_with("wayland");
}

// QT_QPA_PLATFORM is a ";"-separated list that the toolkit tries in order.
bool AllNeedDisplayServer(std::string_view platforms) {
  while (true) {
    const std::size_t end = platforms.find(';');
    // One entry that can do without a display server settles it: "xcb;offscreen" passes xcb, stops
    // at offscreen and gives false. An empty entry, as after the last ';' of "xcb;", counts as
    // such an entry too.
    if (!NeedsDisplayServer(platforms.substr(0, end))) return false;
    if (end == std::string_view::npos) return true;
    platforms.remove_prefix(end + 1);
  }
}

// withOptions must match what the parser accepts; BeforeWindow derives it from whether it was
// given an options object.
std::string WindowHelp(std::string_view program, bool withOptions) {
  std::string text = "usage: ";
  text += program;
  if (!withOptions) {
    return text +
           " [--help] [--version]\n"
           "Shows a census of the mail client's mailboxes in a window: one row per mailbox listed "
           "in\n"
           "Folder.lst of the data folder that the registry value DataDir names (on Linux, in the "
           "Wine\n"
           "prefix WINEPREFIX, else ~/.wine), with account, folder, folder count, file count and "
           "size.\n"
           "  -h, --help  show this help and exit\n"
           "  --version   show the version and exit\n";
  }
  return text +
         " [--prefix DIR] [--data-dir DIR] [--help] [--version]\n"
         "Shows a census of the mail client's mailboxes in a window: one row per mailbox listed "
         "in\n"
         "Folder.lst of the data folder that the registry value DataDir names, with account,\n"
         "folder, folder count, file count and size. The registry is the user.reg of a Wine\n"
         "prefix: DIR of --prefix, else WINEPREFIX, else the newest prefix holding the value\n"
         "among ~/.wine and the prefixes of Bottles, Lutris, PlayOnLinux, CrossOver and Steam\n"
         "(pelmora-census --prefixes lists them).\n"
         "  --prefix DIR    read the Wine prefix DIR\n"
         "  --data-dir DIR  read the data folder DIR instead of the registry's DataDir\n"
         "  -h, --help      show this help and exit\n"
         "  --version       show the version and exit\n";
}

}  // namespace

std::string_view Version() {
  return PELMORA_VERSION;
}

Answer VersionAnswer(std::string_view program) {
  return {0, std::string(program) + " " + std::string(Version()) + "\n", {}};
}

Answer HelpAnswer(std::string text) {
  return {0, std::move(text), {}};
}

Answer UsageError(std::string_view program, std::string_view problem) {
  const std::string name(program);
  return {2, {}, name + ": " + std::string(problem) + " (see " + name + " --help)\n"};
}

Answer UnknownArgument(std::string_view program, std::string_view argument) {
  // A lone "-" is one character long and so is reported as an unexpected argument, while "-x" is
  // an unknown option.
  const bool option = argument.size() > 1 && argument[0] == '-';
  return UsageError(program, std::string(option ? "unknown option " : "unexpected argument ") +
                                 std::string(argument));
}

DisplayEnvironment DisplayEnvironment::FromProcess() {
  DisplayEnvironment environment{Env("DISPLAY"), Env("WAYLAND_DISPLAY"), std::nullopt};
  // Env cannot tell unset from empty, so the variable is looked up first; platform stays nullopt
  // only when it is unset.
  if (std::getenv("QT_QPA_PLATFORM")) environment.platform = Env("QT_QPA_PLATFORM");
  return environment;
}

bool TakeValue(std::string_view program, const std::vector<std::string>& args, std::size_t& i,
               std::string_view name, std::optional<std::string>& value,
               std::optional<Answer>& error) {
  const std::string& arg = args[i];
  if (arg == name) {
    // i stops on the value itself; the caller's own ++i then steps past it.
    if (i + 1 < args.size()) value = args[++i];
  } else if (arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == '=') {
    // "--prefix" has 8 characters, so in "--prefix=/a" the '=' is at index 8 and the value starts
    // at 9. "--prefixes" has 'e' there and is no match.
    value = arg.substr(name.size() + 1);
  } else {
    return false;
  }
  if (!value || value->empty()) error = UsageError(program, std::string(name) + " needs a folder");
  // True even when error was set: the argument was recognised, so the caller must not try it as
  // another option or call it unknown.
  return true;
}

std::optional<Answer> BeforeWindow(std::string_view program, const std::vector<std::string>& args,
                                   const std::optional<DisplayEnvironment>& display,
                                   WindowOptions* options) {
  // Only noted during the walk, so that a bad argument after them still wins: "--help --bogus"
  // gives the usage error.
  bool help = false, version = false;
  std::optional<Answer> error;
  for (std::size_t i = 0; i < args.size() && !error; ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      help = true;
    } else if (arg == "--version") {
      version = true;
    } else if (!options || (!TakeValue(program, args, i, "--prefix", options->prefix, error) &&
                            !TakeValue(program, args, i, "--data-dir", options->dataDir, error))) {
      // Without an options object even --prefix and --data-dir end here.
      return UnknownArgument(program, arg);
    }
  }
  if (error) return error;
  // Help goes before version when both are given, and both before the display check, so they work
  // without a display.
  if (help) return HelpAnswer(WindowHelp(program, options != nullptr));
  if (version) return VersionAnswer(program);
  if (!display || !display->display.empty() || !display->waylandDisplay.empty()) return {};
  // An unset or empty platform leaves the choice to the toolkit and falls through to the refusal,
  // as does a list whose every entry needs a display server.
  if (display->platform && !display->platform->empty() && !AllNeedDisplayServer(*display->platform))
    return {};
  return Answer{1,
                {},
                std::string(program) +
                    ": no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is "
                    "set); pelmora-census prints the census without one\n"};
}

int Print(const Answer& answer, std::ostream& out, std::ostream& err) {
  out << answer.out << std::flush;
  err << answer.err << std::flush;
  return answer.status;
}

}  // namespace pelmora::cmdline
