#include <windows.h>

#include "cli/Terminal.h"

namespace pelmora::census {

bool ErrorsToTerminal() {
  // A console answers GetConsoleMode; the NUL device is a character device too, and does not.
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

}  // namespace pelmora::census
