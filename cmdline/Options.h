// The command lines of both programs: one table of options that the parser and the help share,
// each option marked with the programs that take it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cmdline/Answer.h"

namespace pelmora::cmdline {

enum class Program {
  kWindow,  // pelmora (Windows: Pelmora.exe)
  kCensus,  // pelmora-census
};

// The name its messages begin with: "pelmora", "Pelmora" on Windows, "pelmora-census".
std::string_view NameOf(Program program);

// What the census prints, and in which order.
enum class Output { kTsv, kCsv, kJson };
enum class Order { kListOrder, kSize, kFiles, kFolders, kFolder, kAccount, kGrowth };

// What a command line says. The window takes --prefix and --data-dir on Linux only; the rest is
// the census's.
struct Arguments {
  std::optional<std::string> prefix;  // --prefix: read this Wine prefix
  // --data-dir: read this folder instead of the registry's. One relative to the working folder
  // is made absolute here, once, so that no path of the census asks for the working folder again.
  std::optional<std::string> dataDir;
  Output output = Output::kTsv;  // the last of --json and --csv
  Order order = Order::kListOrder;
  bool total = false;
  bool human = false;
  bool quiet = false;
  bool verbose = false;
  bool listPrefixes = false;  // --prefixes
  bool reverse = false;       // --reverse: the lines in the opposite order
  // --save [FILE], --compare [FILE|N]: "" when given without a value.
  std::optional<std::string> save, compare;
  std::optional<std::string> html;  // --html FILE
};

// The program's arguments after its name, into arguments, as du reads its own (getopt_long):
// short options bundled (-cq), a value after the option or glued to it (--sort=size, --sort size),
// any unambiguous abbreviation of a long option (--hum), options and operands in any order, and
// "--" ending the options. The census takes one operand, its data folder (pelmora-census DIR is
// --data-dir DIR); the window none. An answer to print instead of running when they ask for help
// or the version or are not understood: an option the program does not take is unknown to it,
// and two options that exclude each other (--json and --csv, -q and -v) are refused. The text of
// every refusal is fit for a terminal (ForTerminal).
std::optional<Answer> Parse(Program program, const std::vector<std::string>& args,
                            Arguments& arguments);

// The program's help text, made from the table.
std::string Help(Program program);

// One option as a program takes it, for what is made from the table (the shell completions).
struct OptionInfo {
  std::string name;                  // "--name"
  char letter = 0;                   // its short form, 0 for none
  std::string value;                 // what its value is called ("DIR", "KEY"); "" for none
  std::vector<std::string> choices;  // the values it takes; empty: any (a folder for DIR)
  std::string help;                  // the first line of its help
  int group = 0;                     // options of one group other than 0 exclude each other
};

// The options the program takes, in the help's order.
std::vector<OptionInfo> Described(Program program);

// Whether the program takes a folder as an operand (pelmora-census DIR).
bool TakesFolderOperand(Program program);

}  // namespace pelmora::cmdline
