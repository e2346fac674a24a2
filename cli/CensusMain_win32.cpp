#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <iostream>

#include "cli/Census.h"
#include "platform/win32/Console_win32.h"

// UTF-8 out, whether to a console or a pipe; LF line ends as on Linux.
int wmain(int argc, wchar_t** argv) {
  using namespace pelmora;
  SetConsoleOutputCP(CP_UTF8);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  try {
    const std::vector<std::string> args = win32::ArgumentsOf(argc, argv);
    census::Options options;
    if (const auto answer = census::ParseArguments(args, options))
      return cmdline::Print(*answer, std::cout, std::cerr);
    return census::Run(options, std::cout, std::cerr);
  } catch (const std::exception& e) {
    return census::Failed(e, std::cerr);
  }
}
