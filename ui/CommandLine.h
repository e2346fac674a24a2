// What the programs do with their command line before anything else: --help and --version, which
// need neither a display nor the mail client's data, and the refusal of what they do not know.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora::cmdline {

// What a program prints and returns instead of running.
struct Answer {
  int status = 0;   // 0 after --help or --version, 2 for arguments not understood, 1 otherwise
  std::string out;  // for standard output
  std::string err;  // for standard error, one line
};

// The project's version, "1.3.0".
std::string_view Version();

// "PROGRAM VERSION" and a line end.
Answer VersionAnswer(std::string_view program);
// The help text on standard output.
Answer HelpAnswer(std::string text);
// A one-line error about the arguments, pointing to --help; status 2.
Answer UsageError(std::string_view program, std::string_view problem);
// The error for an argument that is no known option.
Answer UnknownArgument(std::string_view program, std::string_view argument);

// What a window program can open its window on, as the environment tells (Linux).
struct DisplayEnvironment {
  std::string display;                  // DISPLAY
  std::string waylandDisplay;           // WAYLAND_DISPLAY
  std::optional<std::string> platform;  // QT_QPA_PLATFORM, when set
  // The values of this process's environment.
  static DisplayEnvironment FromProcess();
};

// Where the window program reads the mail client's state from (Linux): --prefix DIR, the Wine
// prefix; --data-dir DIR, a data folder read instead of the registry's DataDir.
struct WindowOptions {
  std::optional<std::string> prefix;
  std::optional<std::string> dataDir;
};

// The window program's arguments: --help (-h) and --version, and where options are asked for,
// --prefix DIR and --data-dir DIR (also as --name=DIR); nothing else. Then, when a display
// environment is given, a refusal in one line (status 1) when no window can be opened: neither
// DISPLAY nor WAYLAND_DISPLAY set, and no toolkit platform chosen that needs neither. Nothing
// when the window may start.
std::optional<Answer> BeforeWindow(std::string_view program, const std::vector<std::string>& args,
                                   const std::optional<DisplayEnvironment>& display,
                                   WindowOptions* options = nullptr);

// When args[i] is the option `name` with a value (`name DIR` or `name=DIR`): the value goes to
// value, i moves past it, and the result is true. A missing or empty value is a usage error in
// error.
bool TakeValue(std::string_view program, const std::vector<std::string>& args, std::size_t& i,
               std::string_view name, std::optional<std::string>& value,
               std::optional<Answer>& error);

// Writes the answer's texts to out and err; returns its status.
int Print(const Answer& answer, std::ostream& out, std::ostream& err);

}  // namespace pelmora::cmdline
