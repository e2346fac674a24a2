/*
 * Answers through POSIX isatty, whose 0 also covers errors such as a closed descriptor.
 */
#include <unistd.h>

#include "cli/Terminal.h"

namespace pelmora::census {

bool ErrorsToTerminal() {
  return isatty(STDERR_FILENO) == 1;
}

}  // namespace pelmora::census
