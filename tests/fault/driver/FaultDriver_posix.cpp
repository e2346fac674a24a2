// The work that the fault-injection tests run under the shim, one process per run:
//   save PATH STEPS   the close query's settings writes (the first STEPS of nine) to PATH
//   walk PATH [helpers]  a size walk of PATH (with the worker pool's threads as helpers),
//                     printing "ok <bytes>", "failed", or "out of memory" when the walk throws
//                     std::bad_alloc (in a worker that ends the worker silently)
// A save that fails prints the error's text (what the window's error box shows) to standard error
// and exits with 1.
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <functional>
#include <iostream>
#include <new>
#include <string>

#include "platform/Errors.h"
#include "platform/Walk.h"
#include "settings/IniFile.h"
#include "workers/Pool.h"

namespace {

struct Write {
  const char* section;
  const char* key;
  std::int32_t value;
};

// As many writes as the window's close query makes: the list's column widths, then the window.
constexpr Write kWrites[] = {
    {"ListView1", "Column0", 160}, {"ListView1", "Column1", 220}, {"ListView1", "Column2", 90},
    {"ListView1", "Column3", 90},  {"ListView1", "Column4", 120}, {"Window", "Top", 40},
    {"Window", "Left", 60},        {"Window", "Width", 1024},     {"Window", "Height", 768},
};

// The pool's threads, lending from the first folder on, so that the fixture's small tree is split.
class EagerPool : public pelmora::folders::WalkHelpers {
 public:
  bool TryRun(std::function<void()>& job) override { return pelmora::Pool::Main().TryRun(job); }
  std::uint64_t LendAfter() const override { return 0; }
};

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "save" && argc == 4) {
    try {
      pelmora::IniFile ini(argv[2]);
      const int steps = std::atoi(argv[3]);
      for (int i = 0; i < steps && i < 9; ++i) {
        ini.WriteInteger(kWrites[i].section, kWrites[i].key, kWrites[i].value);
      }
    } catch (const std::exception& e) {
      std::cerr << pelmora::ExceptionText(e) << "\n";
      return 1;
    }
    return 0;
  }
  const bool helpers = argc == 4 && std::string(argv[3]) == "helpers";
  if (mode == "walk" && (argc == 3 || helpers)) {
    std::uint64_t total = 0;
    EagerPool pool;
    try {
      if (pelmora::folders::Walk(argv[2], pelmora::folders::Measure::kBytes, total,
                                 helpers ? &pool : nullptr)) {
        std::cout << "ok " << total << "\n";
      } else {
        std::cout << "failed\n";
      }
    } catch (const std::bad_alloc&) {
      std::cout << "out of memory\n";
    }
    return 0;
  }
  std::cerr << "usage: pelmora_fault_driver save PATH STEPS | walk PATH [helpers]\n";
  return 2;
}
