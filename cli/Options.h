// pelmora-census's command line, as the census runs with it (the options themselves are the
// table of cmdline/Options.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/Report.h"
#include "cmdline/Answer.h"

namespace pelmora::census {

// The exit statuses, as the help and the manual page list them.
enum Exit : int {
  kExitCensus = 0,     // the census ran and every folder could be read
  kExitTrouble = 1,    // an error ended the census, or something could not be read
  kExitUsage = 2,      // the arguments were not understood
  kExitNoDataDir = 3,  // no data folder was found (--prefixes: no prefix would be used)
};

struct Options {
  ReportOptions report;
  std::optional<std::string> dataDir;  // --data-dir: read this folder instead of the registry's
  bool quiet = false;                  // no warnings, no progress
  bool verbose = false;                // the status line on standard error
  std::optional<std::string> prefix;   // --prefix: read this Wine prefix (Linux)
  bool listPrefixes = false;           // --prefixes: list the Wine prefixes instead (Linux)
  // --save: the history file to append the census to ("": the default one).
  std::optional<std::string> save;
  // --compare: "" the latest saved census of the data folder, digits the N-th latest, else the
  // history file to take the latest from.
  std::optional<std::string> compare;
  std::optional<std::string> html;  // --html: the page to write
};

// The arguments after the program's name, into options. An answer to print instead of running
// when they ask for help or the version or are not understood.
std::optional<cmdline::Answer> ParseArguments(const std::vector<std::string>& args,
                                              Options& options);

}  // namespace pelmora::census
