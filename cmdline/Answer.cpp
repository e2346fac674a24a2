/*
 * Builds each answer as a value, with its status and the texts for both streams, and leaves all
 * writing to Print, whose result the caller can use as exit status.
 */
#include "cmdline/Answer.h"

#ifndef PELMORA_VERSION
#error "PELMORA_VERSION: the build passes the project's version"
#endif

namespace pelmora::cmdline {

std::string_view Version() {
  return PELMORA_VERSION;
}

Answer VersionAnswer(std::string_view program) {
  return {0, std::string(program) + " " + std::string(Version()) + "\n", {}};
}

Answer HelpAnswer(std::string text) {
  return {0, std::move(text), {}};
}

Answer UsageError(std::string_view program, std::string_view problem) {
  const std::string name(program);
  // Gives, for example, "pelmora-census: unknown option --x (see pelmora-census --help)".
  return {2, {}, name + ": " + std::string(problem) + " (see " + name + " --help)\n"};
}

Answer UnknownArgument(std::string_view program, std::string_view argument) {
  // A lone "-" counts as an argument, not as an option.
  const bool option = argument.size() > 1 && argument[0] == '-';
  return UsageError(program, std::string(option ? "unknown option " : "unexpected argument ") +
                                 std::string(argument));
}

int Print(const Answer& answer, std::ostream& out, std::ostream& err) {
  // Flushed before the next stream is written, so the two texts keep their order on a shared
  // terminal.
  out << answer.out << std::flush;
  err << answer.err << std::flush;
  return answer.status;
}

}  // namespace pelmora::cmdline
