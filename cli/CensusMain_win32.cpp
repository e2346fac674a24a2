#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "cli/Census.h"
#include "cli/Terminal.h"
#include "platform/win32/Console_win32.h"

namespace {

// The console's output code page, UTF-8 while the census prints and the starter's again on
// every way out: a return, an exception, exit() and the console's own close or Ctrl+C.
class OutputCodePage {
 public:
  OutputCodePage() {
    before_ = GetConsoleOutputCP();
    std::atexit(Restore);
    SetConsoleCtrlHandler(Stopped, TRUE);
    SetConsoleOutputCP(CP_UTF8);
  }
  ~OutputCodePage() { Restore(); }
  OutputCodePage(const OutputCodePage&) = delete;
  OutputCodePage& operator=(const OutputCodePage&) = delete;

 private:
  static void Restore() {
    if (before_ != 0) SetConsoleOutputCP(before_);
  }
  static BOOL WINAPI Stopped(DWORD) {
    Restore();
    return FALSE;  // the default handler ends the process
  }
  static inline UINT before_ = 0;  // 0: no console
};

}  // namespace

// UTF-8 out, whether to a console or a pipe; LF line ends as on Linux.
int wmain(int argc, wchar_t** argv) {
  using namespace pelmora;
  const OutputCodePage codePage;
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  try {
    const std::vector<std::string> args = win32::ArgumentsOf(argc, argv);
    census::Options options;
    if (const auto answer = census::ParseArguments(args, options))
      return cmdline::Print(*answer, std::cout, std::cerr);
    return census::Run(options, std::cout, std::cerr, census::ErrorsToTerminal());
  } catch (const std::exception& e) {
    return census::Failed(e, std::cerr);
  }
}
