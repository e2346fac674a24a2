// pelmora-census: the mailbox scan and the size workers without a window. Prints one line per
// mailbox (or one JSON object) once every worker has ended.
#pragma once

#include <exception>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ui/CommandLine.h"

namespace pelmora::census {

struct Options {
  bool json = false;
  std::optional<std::string> dataDir;  // --data-dir: read this folder instead of the registry's
  std::optional<std::string> prefix;   // --prefix: read this Wine prefix (Linux)
  bool listPrefixes = false;           // --prefixes: list the Wine prefixes instead (Linux)
};

// The arguments after the program's name, into options. An answer to print instead of running
// when they ask for help or the version or are not understood.
std::optional<cmdline::Answer> ParseArguments(const std::vector<std::string>& args,
                                              Options& options);

// The usage text.
std::string Usage();

// Runs the census on the main thread: the report goes to out, the status text (TSV) and any error
// to err. Returns the exit status: 1 after an error, else 0. With listPrefixes, lists the prefixes
// instead (see ListPrefixes).
int Run(const Options& options, std::ostream& out, std::ostream& err);

// An error that escaped the census or the reading of its arguments: its text, as the window's
// error box would show it, to err. Returns the exit status, 1.
int Failed(const std::exception& e, std::ostream& err);

}  // namespace pelmora::census
