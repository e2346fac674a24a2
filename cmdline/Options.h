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
  // --save [FILE], --compare [FILE|N]: "" when given without a value.
  std::optional<std::string> save, compare;
  std::optional<std::string> html;  // --html FILE
};

// The program's arguments after its name, into arguments. An answer to print instead of running
// when they ask for help or the version or are not understood: an option the program does not
// take is unknown to it.
std::optional<Answer> Parse(Program program, const std::vector<std::string>& args,
                            Arguments& arguments);

// The program's help text, made from the table.
std::string Help(Program program);

}  // namespace pelmora::cmdline
