#include <iostream>

#include "cli/Census.h"

int main(int argc, char** argv) {
  using namespace pelmora;
  try {
    census::Options options;
    if (const auto answer = census::ParseArguments({argv + 1, argv + argc}, options))
      return cmdline::Print(*answer, std::cout, std::cerr);
    return census::Run(options, std::cout, std::cerr);
  } catch (const std::exception& e) {
    return census::Failed(e, std::cerr);
  }
}
