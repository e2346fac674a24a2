// Whether standard error is a terminal that a person watches (not a pipe or a file).
#pragma once

namespace pelmora::census {

bool ErrorsToTerminal();

}  // namespace pelmora::census
