#include "cli/Options.h"

#include <array>
#include <string_view>

#include "platform/Prefix.h"

namespace pelmora::census {

namespace {

constexpr std::string_view kProgram = "pelmora-census";

// What an option does with its value (empty for an option that takes none): an error text when
// the value will not do.
using Apply = std::optional<std::string> (*)(Options&, std::string_view value);

struct Option {
  std::string_view name;   // "--name"
  char letter;             // its short form "-x", or 0
  std::string_view value;  // what its value is called in the help; empty when it takes none
  std::string_view help;
  Apply apply;  // null for --help and --version, which answer instead of running
};

// --prefix and --prefixes exist only where the registry is a Wine prefix's.
bool Offered(const Option& option) {
  return prefix::Supported() || !option.name.starts_with("--prefix");
}

std::optional<std::string> SortBy(Options& options, std::string_view key) {
  if (key.empty()) return "--sort needs a key: size, files, folders, folder or account";
  constexpr std::array<std::pair<std::string_view, SortKey>, 5> kKeys{{
      {"size", SortKey::kSize},
      {"files", SortKey::kFiles},
      {"folders", SortKey::kFolders},
      {"folder", SortKey::kFolder},
      {"account", SortKey::kAccount},
  }};
  for (const auto& [name, sortKey] : kKeys) {
    if (name == key) {
      options.report.sort = sortKey;
      return std::nullopt;
    }
  }
  return "--sort takes size, files, folders, folder or account, not '" + std::string(key) + "'";
}

constexpr std::array kOptions{
    Option{"--json", 0, "", "print one JSON object: dataDir, status, rows, error (and total)",
           [](Options& o, std::string_view) -> std::optional<std::string> {
             o.report.format = Format::kJson;
             return std::nullopt;
           }},
    Option{"--csv", 0, "",
           "print CSV for spreadsheets: UTF-8 with a byte-order mark, CRLF;\n"
           "a name that begins with =, +, -, @, tab or CR gets a leading '",
           [](Options& o, std::string_view) -> std::optional<std::string> {
             o.report.format = Format::kCsv;
             return std::nullopt;
           }},
    Option{"--total", 'c', "", "add a last line \"total\" that sums every column",
           [](Options& o, std::string_view) -> std::optional<std::string> {
             o.report.total = true;
             return std::nullopt;
           }},
    Option{"--human-readable", 0, "", "sizes as du -h prints them (1024-based: 1.5K, 12M)",
           [](Options& o, std::string_view) -> std::optional<std::string> {
             o.report.human = true;
             return std::nullopt;
           }},
    Option{"--sort", 0, "KEY",
           "order by size, files or folders (largest first), folder or account;\n"
           "the default is Folder.lst's order",
           SortBy},
    Option{"--data-dir", 0, "DIR", "read the data folder DIR instead of the registry's DataDir",
           [](Options& o, std::string_view dir) -> std::optional<std::string> {
             if (dir.empty()) return "--data-dir needs a folder";
             o.dataDir = std::string(dir);
             return std::nullopt;
           }},
    Option{"--quiet", 'q', "", "print no warnings and no progress (errors still)",
           [](Options& o, std::string_view) -> std::optional<std::string> {
             o.quiet = true;
             return std::nullopt;
           }},
    Option{"--verbose", 'v', "", "print the status line (the data folder) on standard error",
           [](Options& o, std::string_view) -> std::optional<std::string> {
             o.verbose = true;
             return std::nullopt;
           }},
    Option{"--prefix", 0, "DIR", "read the Wine prefix DIR, over WINEPREFIX and the search",
           [](Options& o, std::string_view dir) -> std::optional<std::string> {
             if (dir.empty()) return "--prefix needs a folder";
             o.prefix = std::string(dir);
             return std::nullopt;
           }},
    Option{"--prefixes", 0, "",
           "list the prefixes looked at, one a line: path, key or no key,\n"
           "DataDir, and \"used\" on the one a census reads",
           [](Options& o, std::string_view) -> std::optional<std::string> {
             o.listPrefixes = true;
             return std::nullopt;
           }},
    Option{"--help", 'h', "", "show this help and exit", nullptr},
    Option{"--version", 0, "", "show the version and exit", nullptr},
};

const Option* Find(std::string_view arg) {
  for (const Option& option : kOptions) {
    if (!Offered(option)) continue;
    if (arg == option.name) return &option;
    if (option.letter && arg.size() == 2 && arg[0] == '-' && arg[1] == option.letter)
      return &option;
  }
  return nullptr;
}

}  // namespace

std::optional<cmdline::Answer> ParseArguments(const std::vector<std::string>& args,
                                              Options& options) {
  bool help = false, version = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    std::optional<std::string_view> value;
    if (const std::size_t equals = arg.find('='); arg.starts_with("--") && equals != arg.npos) {
      value = arg.substr(equals + 1);
      arg = arg.substr(0, equals);
    }
    const Option* option = Find(arg);
    if (!option) return cmdline::UnknownArgument(kProgram, args[i]);
    if (option->value.empty() && value)
      return cmdline::UsageError(kProgram, std::string(arg) + " takes no value");
    if (!option->value.empty() && !value) {
      // Missing: the option says what it needs, as for an empty value.
      value = i + 1 == args.size() ? std::string_view() : std::string_view(args[++i]);
    }
    if (option->name == "--help") {
      help = true;
    } else if (option->name == "--version") {
      version = true;
    } else if (const auto problem = option->apply(options, value.value_or(""))) {
      return cmdline::UsageError(kProgram, *problem);
    }
  }
  if (help) return cmdline::HelpAnswer(Usage());
  if (version) return cmdline::VersionAnswer(kProgram);
  return std::nullopt;
}

std::string Usage() {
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
    text +=
        "The registry is the user.reg of a Wine prefix: DIR of --prefix, else WINEPREFIX, else\n"
        "the newest prefix holding DataDir among ~/.wine and those of Bottles, Lutris,\n"
        "PlayOnLinux, CrossOver and Steam.\n\n";
  }
  for (const Option& option : kOptions) {
    if (!Offered(option)) continue;
    std::string left = option.letter ? std::string("-") + option.letter + ", " : "    ";
    left += option.name;
    if (!option.value.empty())
      left += (option.name == "--sort" ? "=" : " ") + std::string(option.value);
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
  text +=
      "\nExit status:\n"
      "  0  the census ran and every folder could be read\n"
      "  1  an error ended the census, or some folder or file could not be read\n"
      "  2  the arguments were not understood\n"
      "  3  no data folder was found (with --prefixes: no prefix would be used)\n";
  return text;
}

}  // namespace pelmora::census
