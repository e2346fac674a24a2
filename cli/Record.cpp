#include "cli/Record.h"

#include <vector>

#include "cli/Compare.h"
#include "cli/History.h"
#include "cli/Html.h"
#include "platform/Files.h"

namespace pelmora::census {

namespace {

// The history file --save or --compare means: the one named, else the default one.
bool HistoryPath(const std::optional<std::string>& named, std::string& path, const Say& say) {
  path = named && !named->empty() ? *named : DefaultHistoryPath();
  if (path.empty()) say("no folder for the census history: LOCALAPPDATA is not set");
  return !path.empty();
}

}  // namespace

bool CompareWithSaved(const Options& options, std::int64_t now, Report& report, Compared& compared,
                      const Say& say) {
  const std::string& which = *options.compare;
  const bool nth = !which.empty() && which.find_first_not_of("0123456789") == std::string::npos;
  std::string path;
  if (nth || which.empty()) {
    if (!HistoryPath(options.save, path, say)) return false;
  } else {
    path = which;
    // A file named for the comparison must be there: a missing one is a mistyped name.
    if (!files::Exists(path)) {
      say(path + ": no such history file");
      return false;
    }
  }
  History history;
  std::string error;
  if (!ReadHistory(path, history, error)) {
    say(path + ": " + error);
    return false;
  }
  if (!options.quiet) {
    for (const std::string& skipped : history.skipped) say(skipped + ": damaged line skipped");
  }
  const std::size_t n = nth ? std::stoul(which) : 1;
  const SavedCensus* then = Choose(history, report.dataDir, n, !nth && !which.empty());
  if (!then) {
    if (!options.quiet) {
      say(nth && n > 1 ? "fewer than " + which + " censuses of " + report.dataDir + " saved in " +
                             path + ": nothing to compare with"
                       : "no census of " + report.dataDir + " saved in " + path +
                             " yet: nothing to compare with");
    }
    return true;
  }
  compared.time = then->time;
  compared.from = path;
  if (options.verbose) {
    const std::int64_t at = ParseIsoTime(then->time).value_or(now);
    say("compared with the census of " + then->time + " (" + Ago(now - at) + ") in " + path +
        (then->dataDir == report.dataDir ? "" : ", of " + then->dataDir));
  }
  Compare(report, *then);
  return true;
}

bool Record(const Options& options, std::int64_t now, const Report& report,
            const Compared& compared, const Say& say) {
  bool ok = true;
  const std::string time = IsoTime(now);
  if (options.html) {
    const std::string page = HtmlPage(report, time, compared.time);
    if (!files::ReplaceFile(*options.html, std::vector<std::uint8_t>(page.begin(), page.end()))) {
      say("cannot write " + *options.html + ": " + files::LastFailureText());
      ok = false;
    }
  }
  if (options.save) {
    std::string path, error;
    if (!HistoryPath(options.save, path, say)) return false;
    if (!AppendToHistory(path, ToSaved(report, time), error)) {
      say("cannot save the census to " + path + ": " + error);
      ok = false;
    }
  }
  return ok;
}

}  // namespace pelmora::census
