#include "cmdline/Options.h"

#include <getopt.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <utility>

#include "cmdline/ForTerminal.h"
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
  // Of the programs, those whose short form is `letter` (-h is --help's in the window only; the
  // census's -h is --human-readable, as du's).
  unsigned letterFor = kBoth;
  // Options of one group other than 0 exclude each other (--json and --csv; -q and -v).
  int group = 0;
  // The values a shell completes, blank-separated; empty: a folder where the value is DIR.
  std::string_view choices = {};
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

constexpr std::string_view kSortKeys = "size files folders folder account growth";
constexpr std::array<std::pair<std::string_view, Order>, 6> kKeys{{
    {"size", Order::kSize},
    {"files", Order::kFiles},
    {"folders", Order::kFolders},
    {"folder", Order::kFolder},
    {"account", Order::kAccount},
    {"growth", Order::kGrowth},
}};

std::optional<std::string> SortBy(Arguments& arguments, std::string_view key) {
  if (key.empty()) return "--sort needs a key: size, files, folders, folder, account or growth";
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

// The groups of options that exclude each other.
constexpr int kFormats = 1;  // what the census prints
constexpr int kTalk = 2;     // how much it says on standard error

constexpr std::array kOptions{
    Option{"--json", 0, "", ' ', "print one JSON object: dataDir, status, rows, error (and total)",
           kCensus, 0, PrintAs<Output::kJson>, kBoth, kFormats},
    Option{"--csv", 0, "", ' ',
           "print CSV for spreadsheets: UTF-8 with a byte-order mark, CRLF;\n"
           "a name that begins with =, +, -, @, tab or CR gets a leading '",
           kCensus, 0, PrintAs<Output::kCsv>, kBoth, kFormats},
    Option{"--total", 'c', "", ' ',
           "add a last line that sums every column, labelled \"total\"\n"
           "after its numbers, as du -c labels its own",
           kCensus, 0, Set<&Arguments::total>},
    Option{"--human-readable", 'h', "", ' ', "sizes as du -h prints them (1024-based: 1.5K, 12M)",
           kCensus, 0, Set<&Arguments::human>},
    Option{"--sort", 0, "KEY", '=',
           "order by size, files or folders (largest first), folder or account,\n"
           "or growth (the change in size, with --compare); the default is\n"
           "Folder.lst's order",
           kCensus, 0, SortBy, kBoth, 0, kSortKeys},
    Option{"--reverse", 'r', "", ' ', "print the lines in the opposite order", kCensus, 0,
           Set<&Arguments::reverse>},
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
           Set<&Arguments::quiet>, kBoth, kTalk},
    Option{"--verbose", 'v', "", ' ', "print the status line (the data folder) on standard error",
           kCensus, 0, Set<&Arguments::verbose>, kBoth, kTalk},
    Option{"--prefix", 0, "DIR", ' ', "read the Wine prefix DIR, over WINEPREFIX and the search",
           kBoth, kBoth,
           [](Arguments& a, std::string_view dir) -> std::optional<std::string> {
             if (dir.empty()) return "--prefix needs a folder";
             if (const auto problem = prefix::Unusable(std::string(dir)))
               return "--prefix " + std::string(dir) + ": " + *problem;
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
    // -h is the window's help; the census's -h is --human-readable, as du's.
    Option{"--help", 'h', "", ' ', "show this help and exit", kBoth, 0, nullptr, kWindow},
    Option{"--version", 0, "", ' ', "show the version and exit", kBoth, 0, nullptr},
};

bool Offered(const Option& option, Program program) {
  const unsigned bit = Bit(program);
  return (option.programs & bit) && (!(option.prefixOnly & bit) || prefix::Supported());
}

// The option's short form in the program, 0 for none.
char LetterOf(const Option& option, Program program) {
  return (option.letterFor & Bit(program)) ? option.letter : 0;
}

// The options of a long option's name: the one it names in full, else every one that it begins
// (getopt_long's abbreviations).
std::vector<const Option*> Matching(Program program, std::string_view name) {
  std::vector<const Option*> found;
  for (const Option& option : kOptions) {
    if (!Offered(option, program)) continue;
    if (option.name == name) return {&option};
    if (option.name.starts_with(name)) found.push_back(&option);
  }
  return found;
}

// Why the long option `element` ("--name" or "--name=value") was refused.
std::string LongOptionProblem(Program program, std::string_view element) {
  const std::size_t equals = element.find('=');
  const std::string_view name = element.substr(0, equals);
  const std::vector<const Option*> found = Matching(program, name);
  if (found.empty()) return "unknown option " + std::string(name);
  if (found.size() > 1) {
    std::string text = "option " + std::string(name) + " is ambiguous: it begins";
    for (std::size_t i = 0; i < found.size(); ++i)
      text += (i == 0 ? " " : i + 1 == found.size() ? " and " : ", ") + std::string(found[i]->name);
    return text;
  }
  const Option& option = *found.front();
  if (option.value.empty()) return std::string(option.name) + " takes no value";
  Arguments ignored;
  return option.apply(ignored, "").value_or(std::string(option.name) + " needs a value");
}

// The options' lines of the help: the option, then its text, the continuations under it.
std::string OptionLines(Program program) {
  std::string text;
  for (const Option& option : kOptions) {
    if (!Offered(option, program)) continue;
    const char letter = LetterOf(option, program);
    std::string left = letter ? std::string("-") + letter + ", " : "    ";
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
      "usage: pelmora-census [OPTION]... [DIR]\n"
      "Lists every mailbox of the mail client's data folder (the registry's DataDir, or DIR,\n"
      "as --data-dir DIR names it):\n"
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
      "\nShort options may be bundled (-cqh), a long option shortened to any unambiguous\n"
      "beginning (--hum), and \"--\" ends the options.\n"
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
  const auto refuse = [name](std::string_view problem) {
    return UsageError(name, ForTerminal(problem));
  };
  // What getopt_long is given: each option's name without its dashes, and what it returns for
  // it (the letter where it has one, else 256 and more); ':' first, so that a missing value is
  // told from an unknown option.
  constexpr int kLongOnly = 256;
  std::vector<const Option*> taken;
  std::vector<std::string> names;
  names.reserve(kOptions.size());
  std::vector<option> longs;
  std::string shorts = ":";
  for (const Option& o : kOptions) {
    if (!Offered(o, program)) continue;
    const char letter = LetterOf(o, program);
    const int returned = letter ? letter : kLongOnly + static_cast<int>(taken.size());
    taken.push_back(&o);
    names.emplace_back(o.name.substr(2));
    // A value in [ ] may be left out, and is then given only after "=" (--save, --save=FILE).
    const int hasValue = o.value.empty()            ? no_argument
                         : o.value.starts_with('[') ? optional_argument
                                                    : required_argument;
    longs.push_back({names.back().c_str(), hasValue, nullptr, returned});
    if (letter) shorts += std::string(1, letter) + (o.value.empty() ? "" : ":");
  }
  longs.push_back({nullptr, 0, nullptr, 0});
  const auto byReturn = [&](int returned) -> const Option* {
    if (returned >= kLongOnly) {
      const auto at = static_cast<std::size_t>(returned - kLongOnly);
      return at < taken.size() ? taken[at] : nullptr;
    }
    for (const Option* o : taken) {
      if (LetterOf(*o, program) == returned && returned != 0) return o;
    }
    return nullptr;
  };

  // getopt_long keeps its place in globals, and reorders its copy of the arguments.
  static std::mutex parsing;
  const std::lock_guard lock(parsing);
  std::vector<std::string> copies{std::string(name)};
  copies.insert(copies.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& copy : copies) argv.push_back(copy.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(copies.size());
  optind = 0;  // start afresh, the reordering's state too
  opterr = 0;  // the refusals are ours

  bool help = false, version = false;
  std::array<const Option*, 8> inGroup{};
  std::optional<std::string> conflict;
  int returned;
  // NOLINTNEXTLINE(concurrency-mt-unsafe): its globals are used under the lock above only
  while ((returned = getopt_long(argc, argv.data(), shorts.c_str(), longs.data(), nullptr)) != -1) {
    if (returned == '?' || returned == ':') {
      const Option* letter = optopt > 0 && optopt < kLongOnly ? byReturn(optopt) : nullptr;
      if (optopt > 0 && optopt < kLongOnly && !letter)
        return refuse("unknown option -" + std::string(1, static_cast<char>(optopt)));
      // A short option is refused only for a missing value; otherwise the long one just read.
      const std::string_view element = argv[static_cast<std::size_t>(optind - 1)];
      if (letter && !letter->value.empty() && returned == ':' && !element.starts_with("--")) {
        Arguments ignored;
        return refuse(letter->apply(ignored, "")
                          .value_or("-" + std::string(1, letter->letter) + " needs a value"));
      }
      if (element.starts_with("--")) return refuse(LongOptionProblem(program, element));
      return refuse("cannot read the option " + std::string(element));
    }
    const Option* o = byReturn(returned);
    if (!o) return refuse("cannot read the options");
    if (o->group != 0) {
      const Option*& first = inGroup[static_cast<std::size_t>(o->group) % inGroup.size()];
      if (first && first != o && !conflict)
        conflict =
            std::string(first->name) + " and " + std::string(o->name) + " exclude each other";
      if (!first) first = o;
    }
    if (o->name == "--help") {
      help = true;
    } else if (o->name == "--version") {
      version = true;
    } else if (const auto problem = o->apply(arguments, optarg ? optarg : "")) {
      return refuse(*problem);
    }
  }
  // The operands, in their order (getopt_long has put them last; "--" ends the options).
  bool folderGiven = false;
  for (int i = optind; i < argc; ++i) {
    const std::string_view operand = argv[static_cast<std::size_t>(i)];
    if (!TakesFolderOperand(program) || folderGiven)
      return refuse("unexpected argument " + std::string(operand));
    if (arguments.dataDir)
      return refuse("the data folder is given twice: by --data-dir and as " + std::string(operand));
    if (operand.empty()) return refuse("the data folder named is empty");
    folderGiven = true;
    arguments.dataDir = Absolute(std::string(operand));
  }
  if (help) return HelpAnswer(Help(program));
  if (version) return VersionAnswer(name);
  if (conflict) return refuse(*conflict);
  return std::nullopt;
}

bool TakesFolderOperand(Program program) {
  return program == Program::kCensus;
}

std::vector<OptionInfo> Described(Program program) {
  std::vector<OptionInfo> described;
  for (const Option& o : kOptions) {
    if (!Offered(o, program)) continue;
    OptionInfo info;
    info.name = o.name;
    info.letter = LetterOf(o, program);
    info.value = o.value;
    for (std::string_view rest = o.choices; !rest.empty();) {
      const std::size_t blank = rest.find(' ');
      info.choices.emplace_back(rest.substr(0, blank));
      rest = blank == rest.npos ? std::string_view() : rest.substr(blank + 1);
    }
    info.help = o.help.substr(0, o.help.find('\n'));
    while (!info.help.empty() && (info.help.back() == ';' || info.help.back() == ','))
      info.help.pop_back();
    info.group = o.group;
    described.push_back(std::move(info));
  }
  return described;
}

std::string Help(Program program) {
  return program == Program::kCensus ? CensusHelp() : WindowHelp();
}

}  // namespace pelmora::cmdline
