#include <windows.h>

#include <ostream>

#include "cli/Census.h"
#include "cli/Output_win32.h"
#include "cli/Terminal.h"
#include "platform/win32/Console_win32.h"

// UTF-8 to a pipe or a file, UTF-16 to a console (whose code page is left as it is); LF line
// ends as on Linux.
int wmain(int argc, wchar_t** argv) {
  using namespace pelmora;
  census::HandleOutput outBuffer(GetStdHandle(STD_OUTPUT_HANDLE), false);
  census::HandleOutput errBuffer(GetStdHandle(STD_ERROR_HANDLE), true);
  std::ostream out(&outBuffer);
  std::ostream err(&errBuffer);
  // What the report holds so far is out before a warning or an error.
  err.tie(&out);
  int status = 1;
  try {
    const std::vector<std::string> args = win32::ArgumentsOf(argc, argv);
    census::Options options;
    if (const auto answer = census::ParseArguments(args, options)) {
      status = cmdline::Print(*answer, out, err);
    } else {
      status = census::Run(options, out, err, census::ErrorsToTerminal());
    }
  } catch (const std::exception& e) {
    status = census::Failed(e, err);
  }
  out.flush();
  err.flush();
  return status;
}
