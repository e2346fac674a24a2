#include "cli/Census.h"

#include <ctime>
#include <deque>
#include <exception>
#include <optional>

#include "cli/Escape.h"
#include "cli/PrefixList.h"
#include "cli/Progress.h"
#include "cli/Record.h"
#include "cli/Report.h"
#include "cli/Terminal.h"
#include "cli/Warnings.h"
#include "cmdline/NothingFound.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Prefix.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "scan/DataDir.h"
#include "scan/MailBoxCensus.h"
#include "scan/ScanMailBoxes.h"
#include "settings/IniFile.h"
#include "workers/HandOver.h"
#include "workers/Sub.h"

namespace pelmora::census {

namespace {

constexpr const char* kPrefix = "pelmora-census: ";

// The census's host without a window: the status text is kept; hand-overs are served while the
// scan pumps. Main thread only.
class Headless : public CensusHost {
 public:
  explicit Headless(bool debugSwitch) : debugSwitch_(debugSwitch) {}

  void SetStatus(const std::string& text) override { status = text; }
  void RepaintStatus() override {}
  void RepaintList() override {}
  bool ProcessMessages() override {
    HandOver::Main().ServePending();
    return true;
  }
  bool WaitForMessages() override {
    HandOver::Main().ServeOrWait();
    return true;
  }
  bool DebugSwitch() override { return debugSwitch_; }
  void Listed(std::size_t mailBoxes) override { listed = mailBoxes; }

  std::string status;
  std::size_t listed = 0;

 private:
  const bool debugSwitch_;
};

// A message for standard error: the program's name first, one line, no blank at its end, no
// control character.
std::string Message(std::string_view text) {
  std::string line = Printable(text);
  const std::size_t start = line.find_first_not_of(' ');
  line.erase(0, start == std::string::npos ? line.size() : start);
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return kPrefix + line + "\n";
}

// The progress line: mailboxes counted of all, files so far, sizes landed.
std::string ProgressLine(const MailBoxCensus& census, std::size_t listed) {
  std::size_t counted = 0, sized = 0;
  std::uint64_t files = 0;
  for (const MailBoxResult& box : census.Results()) {
    if (box.failed != CheckFailed::kNone || box.fault) continue;
    ++counted;
    files += box.files;
    sized += box.size.has_value();
  }
  return kPrefix + std::to_string(counted) + "/" + std::to_string(listed) + " mailboxes counted, " +
         std::to_string(files) + " files, " + std::to_string(sized) + " sizes";
}

// Each row the scan made, as its numbers: a count is missing where the row's cell stayed empty.
std::vector<MailBox> MailBoxes(std::deque<MailBoxResult> results) {
  std::vector<MailBox> boxes;
  boxes.reserve(results.size());
  for (MailBoxResult& result : results) {
    MailBox box;
    box.account = std::move(result.account);
    box.folder = std::move(result.line);
    const bool failed = result.failed != CheckFailed::kNone || result.fault;
    if (!failed || result.failed == CheckFailed::kFileCount) box.folders = result.folders;
    if (!failed) box.files = result.files;
    if (result.size) box.size = static_cast<std::uint64_t>(*result.size);
    box.path = std::move(result.hostPath);
    box.unreadable = std::move(result.unreadable);
    box.error = std::move(result.error);
    boxes.push_back(std::move(box));
  }
  return boxes;
}

// An error that ended the census, as du names what it could not read: the path it concerns first
// (unless the text names it already), and a word on the prefix where the path's drive is one the
// prefix does not map.
std::string PathError(const std::string& error, const std::string& path,
                      const std::string& dataDir) {
  std::string text = error;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  if (!path.empty() && error.find(path) == std::string::npos) text = "'" + path + "': " + error;
  const std::string& drive = path.empty() ? dataDir : path;
  if (const auto unmapped = prefix::UnmappedDrive(drive))
    text += " (" + *unmapped + "; --prefix DIR reads another)";
  return text;
}

int RunCensus(const Options& options, std::ostream& out, std::ostream& err, bool errorsToTerminal,
              const std::optional<std::string>& nothingFound) {
  Report report;
  std::optional<std::string> error;
  std::string failedPath;  // the mailbox folder whose check ended the census
  Warnings warnings;
  const auto warn = [&](Progress* progress) {
    if (options.quiet) return;
    std::string text;
    for (const std::string& line : warnings.Take()) text += line + "\n";
    if (text.empty()) return;
    if (progress) {
      progress->Print(text);
    } else {
      err << text;
    }
  };
  {
    // A folder given on the command line is used byte for byte.
    std::optional<std::string> given;
    if (options.dataDir) given = AsDataFolder(*options.dataDir);
    // The debug switch matters only when the registry names no folder.
    const bool debugSwitch =
        !given && ReadDebugSwitch(IniFile(SettingsPathFor(process::ExecutablePath())));
    Headless host(debugSwitch);
    MailBoxCensus census(host);
    census.SetFileSystem(CreateFileSystem());
    census.SetWithHostPaths(options.report.format == Format::kJson);
    Progress* drawing = nullptr;
    Progress progress(
        err, errorsToTerminal && !options.quiet,
        [&] {
          warn(drawing);
          return ProgressLine(census, host.listed);
        },
        TerminalColumns);
    drawing = &progress;
    try {
      ScanMailBoxes(census, SystemRegistry(), given);
    } catch (const std::exception& e) {
      // What the window's error box would show: the program's errors, and the library's
      // (std::bad_alloc when memory runs out).
      error = ExceptionText(e);
    }
    // Workers started before an error still deliver.
    WaitForWorkers(HandOver::Main());
    progress.Stop();
    report.dataDir = census.DataDir();
    report.status = host.status;
    for (const MailBoxResult& box : census.Results()) {
      if (box.failed != CheckFailed::kNone) failedPath = box.path;
    }
    census.Rows().Clear();
    report.mailBoxes = MailBoxes(census.TakeResults());
  }
  // The history and the page hold the census only when it ran to its end.
  const bool whole = !error && !report.dataDir.empty();
  const std::int64_t now = std::time(nullptr);
  const Say say = [&err](std::string_view text) { err << Message(text); };
  Compared compared;
  bool recorded = true;
  if (whole && options.compare) recorded = CompareWithSaved(options, now, report, compared, say);
  warn(nullptr);
  Write(report, options.report, error, out);
  out.flush();
  if (whole) recorded = Record(options, now, report, compared, say) && recorded;
  if (options.verbose && !error) err << Message(report.status);
  if (error) {
    err << Message(PathError(*error, failedPath, report.dataDir));
    return kExitTrouble;
  }
  if (report.dataDir.empty()) {
    if (!options.verbose) err << Message(report.status);
    if (nothingFound) err << *nothingFound;
    return kExitNoDataDir;
  }
  return warnings.Any() || !recorded ? kExitTrouble : kExitCensus;
}

}  // namespace

int Run(const Options& options, std::ostream& out, std::ostream& err, bool errorsToTerminal) {
  try {
    if (options.listPrefixes) return ListPrefixes(options.prefix, out, err);
    // Chosen once, before any worker runs: the registry, the paths and the code page read it.
    const prefix::Listing listing = prefix::Look(options.prefix, kDataDirKey, kDataDirValue);
    prefix::Use(prefix::ChooseFrom(listing));
    const std::optional<std::string> nothingFound =
        options.dataDir
            ? std::nullopt
            : cmdline::NothingFound(cmdline::Program::kCensus, listing, options.prefix.has_value());
    return RunCensus(options, out, err, errorsToTerminal, nothingFound);
  } catch (const std::exception& e) {
    // Before the scan or while printing (memory ran out): no worker is left running by then.
    return Failed(e, err);
  }
}

int Failed(const std::exception& e, std::ostream& err) {
  err << Message(ExceptionText(e));
  return kExitTrouble;
}

}  // namespace pelmora::census
