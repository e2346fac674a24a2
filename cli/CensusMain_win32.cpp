#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <iostream>

#include "cli/Census.h"
#include "platform/Text.h"

// UTF-8 out, whether to a console or a pipe; LF line ends as on Linux.
int wmain(int argc, wchar_t** argv) {
  using namespace pelmora;
  SetConsoleOutputCP(CP_UTF8);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  try {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
      args.push_back(text::FromUtf16(reinterpret_cast<const char16_t*>(argv[i])));
    census::Options options;
    if (const auto answer = census::ParseArguments(args, options))
      return cmdline::Print(*answer, std::cout, std::cerr);
    return census::Run(options, std::cout, std::cerr);
  } catch (const std::exception& e) {
    return census::Failed(e, std::cerr);
  }
}
