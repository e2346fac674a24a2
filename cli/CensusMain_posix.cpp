#include <iostream>

#include "cli/Census.h"

int main(int argc, char** argv) {
  using namespace pelmora::census;
  Options options;
  std::string message;
  bool help = false;
  if (!ParseArguments(std::vector<std::string>(argv + 1, argv + argc), options, message, help)) {
    (help ? std::cout : std::cerr) << message;
    return help ? 0 : 2;
  }
  return Run(options, std::cout, std::cerr);
}
