// pelmora-census: the mailbox scan and the size workers without a window. Prints one line per
// mailbox (or one JSON object) once every worker has ended.
#pragma once

#include <exception>
#include <ostream>
#include <string>

#include "cli/Options.h"

namespace pelmora::census {

// Runs the census on the main thread: the report goes to out; warnings, progress (when
// errorsToTerminal), the status line (verbose) and any error to err, each message a line that
// begins "pelmora-census: ". Returns the exit status (see Exit).
int Run(const Options& options, std::ostream& out, std::ostream& err, bool errorsToTerminal);

// An error that escaped the census or the reading of its arguments: its text, as the window's
// error box would show it, to err. Returns the exit status, 1.
int Failed(const std::exception& e, std::ostream& err);

}  // namespace pelmora::census
