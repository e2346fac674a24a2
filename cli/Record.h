// What a census keeps beyond its report: the comparison with a saved census (--compare), the
// history line (--save) and the HTML page (--html). Main thread, once the census has ended.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "cli/Options.h"
#include "cli/Report.h"

namespace pelmora::census {

// Says one line on standard error (without the program's name).
using Say = std::function<void(std::string_view)>;

struct Compared {
  std::string time;  // the compared census's, "" when there was none to compare with
  std::string from;  // the history file it came from
};

// Reads the history that options name and compares report with the census they choose; says
// which (under verbose) or that there is none (then report stays as it was). False when the
// history cannot be read; the report is then left as it was.
bool CompareWithSaved(const Options& options, std::int64_t now, Report& report, Compared& compared,
                      const Say& say);

// Writes the page (--html) and appends the census to the history (--save), as options ask.
// False, having said why, when either cannot be written; the file is then left as it was.
bool Record(const Options& options, std::int64_t now, const Report& report,
            const Compared& compared, const Say& say);

}  // namespace pelmora::census
