#include "cmdline/Options.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/Folders.h"
#include "platform/Prefix.h"

namespace pelmora::cmdline {

namespace {

constexpr unsigned Bit(Program program) {
  return 1u << static_cast<unsigned>(program);
}
constexpr unsigned kWindow = Bit(Program::kWindow);
constexpr unsigned kCensus = Bit(Program::kCensus);
constexpr unsigned kBoth = kWindow | kCensus;

// What an option does with its value (empty for an option that takes none): an error text when
// the value will not do.
using Apply = std::optional<std::string> (*)(Arguments&, std::string_view value);

struct Option {
  std::string_view name;  // "--name"
  char letter;            // its short form "-x", or 0
  // What its value is called in the help; empty when it takes none. One in [ ] may be left out,
  // and is then given only after "=".
  std::string_view value;
  char glue;  // what joins the value to the name in the help: ' ' or '='
  std::string_view help;
  unsigned programs;    // the programs that take it
  unsigned prefixOnly;  // of those, the ones that take it only where a Wine prefix is read
  Apply apply;          // null for --help and --version, which answer instead of running
};

// A folder named relative to the working folder (no drive, no root) is made absolute against it
// now. When the system cannot tell the working folder, the name stays as it is and the census
// meets the same failure where it always did.
std::string Absolute(std::string dir) {
  const bool drive = dir.size() >= 2 && dir[1] == ':' &&
                     ((dir[0] >= 'A' && dir[0] <= 'Z') || (dir[0] >= 'a' && dir[0] <= 'z'));
  if (drive || dir.starts_with('/') || dir.starts_with('\\')) return dir;
  std::string absolute, error;
  return folders::AbsolutePath(dir, absolute, error) ? absolute : dir;
}

std::optional<std::string> SortBy(Arguments& arguments, std::string_view key) {
  if (key.empty()) return "--sort needs a key: size, files, folders, folder, account or growth";
  constexpr std::array<std::pair<std::string_view, Order>, 6> kKeys{{
      {"size", Order::kSize},
      {"files", Order::kFiles},
      {"folders", Order::kFolders},
      {"folder", Order::kFolder},
      {"account", Order::kAccount},
      {"growth", Order::kGrowth},
  }};
  for (const auto& [name, order] : kKeys) {
    if (name == key) {
      arguments.order = order;
      return std::nullopt;
    }
  }
  return "--sort takes size, files, folders, folder, account or growth, not '" + std::string(key) +
         "'";
}

template <bool Arguments::*flag>
std::optional<std::string> Set(Arguments& arguments, std::string_view) {
  arguments.*flag = true;
  return std::nullopt;
}

template <Output output>
std::optional<std::string> PrintAs(Arguments& arguments, std::string_view) {
  arguments.output = output;
  return std::nullopt;
}

constexpr std::array kOptions{
    Option{"--json", 0, "", ' ', "print one JSON object: dataDir, status, rows, error (and total)",
           kCensus, 0, PrintAs<Output::kJson>},
    Option{"--csv", 0, "", ' ',
           "print CSV for spreadsheets: UTF-8 with a byte-order mark, CRLF;\n"
           "a name that begins with =, +, -, @, tab or CR gets a leading '",
           kCensus, 0, PrintAs<Output::kCsv>},
    Option{"--total", 'c', "", ' ', "add a last line \"total\" that sums every column", kCensus, 0,
           Set<&Arguments::total>},
    Option{"--human-readable", 0, "", ' ', "sizes as du -h prints them (1024-based: 1.5K, 12M)",
           kCensus, 0, Set<&Arguments::human>},
    Option{"--sort", 0, "KEY", '=',
           "order by size, files or folders (largest first), folder or account,\n"
           "or growth (the change in size, with --compare); the default is\n"
           "Folder.lst's order",
           kCensus, 0, SortBy},
    Option{"--save", 0, "[FILE]", '=',
           "append the census as one JSON line to the history FILE, by default\n"
           "$XDG_STATE_HOME/pelmora/history.jsonl (Windows: %LOCALAPPDATA%\\Pelmora)",
           kCensus, 0,
           [](Arguments& a, std::string_view file) -> std::optional<std::string> {
             a.save = file.empty() ? std::string() : Absolute(std::string(file));
             return std::nullopt;
           }},
    Option{"--compare", 0, "[FILE|N]", '=',
           "add the change since the latest saved census of the data folder (or\n"
           "the N-th latest, or the latest in FILE) and mark new and gone mailboxes",
           kCensus, 0,
           [](Arguments& a, std::string_view which) -> std::optional<std::string> {
             const bool number = !which.empty() && which.size() < 10 &&
                                 which.find_first_not_of("0123456789") == which.npos;
             if (number && which.find_first_not_of('0') == which.npos)
               return "--compare=N counts from 1, the latest census";
             a.compare =
                 number || which.empty() ? std::string(which) : Absolute(std::string(which));
             return std::nullopt;
           }},
    Option{"--html", 0, "FILE", ' ',
           "also write the census as one self-contained HTML page to FILE:\n"
           "totals, a treemap by account, a table to sort and filter",
           kCensus, 0,
           [](Arguments& a, std::string_view file) -> std::optional<std::string> {
             if (file.empty()) return "--html needs a file";
             a.html = Absolute(std::string(file));
             return std::nullopt;
           }},
    Option{"--quiet", 'q', "", ' ', "print no warnings and no progress (errors still)", kCensus, 0,
           Set<&Arguments::quiet>},
    Option{"--verbose", 'v', "", ' ', "print the status line (the data folder) on standard error",
           kCensus, 0, Set<&Arguments::verbose>},
    Option{"--prefix", 0, "DIR", ' ', "read the Wine prefix DIR, over WINEPREFIX and the search",
           kBoth, kBoth,
           [](Arguments& a, std::string_view dir) -> std::optional<std::string> {
             if (dir.empty()) return "--prefix needs a folder";
             a.prefix = std::string(dir);
             return std::nullopt;
           }},
    // The Windows window keeps to --help and --version.
    Option{"--data-dir", 0, "DIR", ' ',
           "read the data folder DIR instead of the registry's DataDir", kBoth, kWindow,
           [](Arguments& a, std::string_view dir) -> std::optional<std::string> {
             if (dir.empty()) return "--data-dir needs a folder";
             a.dataDir = Absolute(std::string(dir));
             return std::nullopt;
           }},
    Option{"--prefixes", 0, "", ' ',
           "list the prefixes looked at, one a line: path, key or no key,\n"
           "DataDir, and \"used\" on the one a census reads",
           kCensus, kCensus, Set<&Arguments::listPrefixes>},
    Option{"--help", 'h', "", ' ', "show this help and exit", kBoth, 0, nullptr},
    Option{"--version", 0, "", ' ', "show the version and exit", kBoth, 0, nullptr},
};

bool Offered(const Option& option, Program program) {
  const unsigned bit = Bit(program);
  return (option.programs & bit) && (!(option.prefixOnly & bit) || prefix::Supported());
}

const Option* Find(Program program, std::string_view arg) {
  for (const Option& option : kOptions) {
    if (!Offered(option, program)) continue;
    if (arg == option.name) return &option;
    if (option.letter && arg.size() == 2 && arg[0] == '-' && arg[1] == option.letter)
      return &option;
  }
  return nullptr;
}

// The options' lines of the help: the option, then its text, the continuations under it.
std::string OptionLines(Program program) {
  std::string text;
  for (const Option& option : kOptions) {
    if (!Offered(option, program)) continue;
    std::string left = option.letter ? std::string("-") + option.letter + ", " : "    ";
    left += option.name;
    if (option.value.starts_with('[')) {
      left += "[=" + std::string(option.value.substr(1));  // --save[=FILE]
    } else if (!option.value.empty()) {
      left += option.glue + std::string(option.value);
    }
    left.resize(std::max<std::size_t>(left.size() + 2, 24), ' ');
    std::string_view help = option.help;
    for (bool first = true; !help.empty(); first = false) {
      const std::size_t end = help.find('\n');
      text += "  " + (first ? left : std::string(left.size(), ' '));
      text += help.substr(0, end);
      text += '\n';
      help = end == help.npos ? std::string_view() : help.substr(end + 1);
    }
  }
  return text;
}

constexpr std::string_view kPrefixSearch =
    "The registry is the user.reg of a Wine prefix: DIR of --prefix, else WINEPREFIX, else\n"
    "the newest prefix holding DataDir among ~/.wine and those of Bottles, Lutris,\n"
    "PlayOnLinux, CrossOver and Steam, chosen once at start.\n";

std::string WindowHelp() {
  std::string text = "usage: " + std::string(NameOf(Program::kWindow));
  for (const Option& option : kOptions) {
    if (!Offered(option, Program::kWindow)) continue;
    text += " [" + std::string(option.name);
    if (!option.value.empty()) text += option.glue + std::string(option.value);
    text += "]";
  }
  text +=
      "\nShows a census of the mail client's mailboxes in a window: one row per mailbox listed\n"
      "in Folder.lst of the data folder that the registry value DataDir names, with account,\n"
      "folder, folder count, file count and size.\n";
  if (prefix::Supported()) {
    text += kPrefixSearch;
    text += "(pelmora-census --prefixes lists them.)\n";
  }
  return text + "\n" + OptionLines(Program::kWindow);
}

std::string CensusHelp() {
  std::string text =
      "usage: pelmora-census [OPTION]...\n"
      "Lists every mailbox of the mail client's data folder (the registry's DataDir, or DIR):\n"
      "account, folder, folder count, file count and size in bytes, tab-separated, one line\n"
      "per mailbox, in plain digits.\n"
      "A field is printed as it stands unless it holds a control character or a backslash\n"
      "before t, n, r, x or another backslash; then tab, LF and CR are written \\t, \\n, \\r,\n"
      "other control characters \\xHH (one a byte) and every backslash \\\\.\n"
      "A folder or file that cannot be read is skipped (the counts leave it out) and named in a\n"
      "warning on standard error.\n\n";
  if (prefix::Supported()) {
    text += kPrefixSearch;
    text += '\n';
  }
  text += OptionLines(Program::kCensus);
  text +=
      "\nExit status:\n"
      "  0  the census ran and every folder could be read\n"
      "  1  an error ended the census, or some folder or file could not be read\n"
      "  2  the arguments were not understood\n"
      "  3  no data folder was found (with --prefixes: no prefix would be used)\n";
  return text;
}

}  // namespace

std::string_view NameOf(Program program) {
  if (program == Program::kCensus) return "pelmora-census";
#ifdef _WIN32
  return "Pelmora";
#else
  return "pelmora";
#endif
}

std::optional<Answer> Parse(Program program, const std::vector<std::string>& args,
                            Arguments& arguments) {
  const std::string_view name = NameOf(program);
  bool help = false, version = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    std::optional<std::string_view> value;
    if (const std::size_t equals = arg.find('='); arg.starts_with("--") && equals != arg.npos) {
      value = arg.substr(equals + 1);
      arg = arg.substr(0, equals);
    }
    const Option* option = Find(program, arg);
    if (!option) return UnknownArgument(name, args[i]);
    if (option->value.empty() && value)
      return UsageError(name, std::string(arg) + " takes no value");
    if (!option->value.empty() && !value && !option->value.starts_with('[')) {
      // Missing: the option says what it needs, as for an empty value.
      value = i + 1 == args.size() ? std::string_view() : std::string_view(args[++i]);
    }
    if (option->name == "--help") {
      help = true;
    } else if (option->name == "--version") {
      version = true;
    } else if (const auto problem = option->apply(arguments, value.value_or(""))) {
      return UsageError(name, *problem);
    }
  }
  if (help) return HelpAnswer(Help(program));
  if (version) return VersionAnswer(name);
  return std::nullopt;
}

std::string Help(Program program) {
  return program == Program::kCensus ? CensusHelp() : WindowHelp();
}

}  // namespace pelmora::cmdline
