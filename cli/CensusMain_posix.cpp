#include <clocale>
#include <iostream>

#include "cli/Census.h"
#include "cli/Terminal.h"
#include "cmdline/Answer.h"

int main(int argc, char** argv) {
  using namespace pelmora;
  // The system's reasons in the user's language and character set; numbers stay plain. Set before
  // the census starts any thread.
  std::setlocale(LC_MESSAGES, "");  // NOLINT(concurrency-mt-unsafe)
  std::setlocale(LC_CTYPE, "");     // NOLINT(concurrency-mt-unsafe)
  try {
    census::Options options;
    if (const auto answer = census::ParseArguments({argv + 1, argv + argc}, options))
      return cmdline::Print(*answer, std::cout, std::cerr);
    return census::Run(options, std::cout, std::cerr, census::ErrorsToTerminal());
  } catch (const std::exception& e) {
    return census::Failed(e, std::cerr);
  }
}
