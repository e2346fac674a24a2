// What a program prints instead of running: the answer to --help or --version, or the refusal of
// arguments it does not understand. Neither needs a display nor the mail client's data.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace pelmora::cmdline {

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

// Writes the answer's texts to out and err; returns its status.
int Print(const Answer& answer, std::ostream& out, std::ostream& err);

}  // namespace pelmora::cmdline
