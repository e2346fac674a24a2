#include "cli/Census.h"

#include <exception>

#include "cli/PrefixList.h"
#include "cli/Report.h"
#include "platform/Errors.h"
#include "platform/Prefix.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "scan/DataDir.h"
#include "scan/MailBoxCensus.h"
#include "scan/ScanMailBoxes.h"
#include "settings/IniFile.h"
#include "ui/ErrorBox.h"
#include "workers/HandOver.h"
#include "workers/Sub.h"

namespace pelmora::census {

namespace {

// The census's host without a window: the status text goes to the report; hand-overs are served
// while the scan pumps. Main thread only.
class Headless : public CensusHost {
 public:
  Headless(Report& report, bool debugSwitch) : report_(report), debugSwitch_(debugSwitch) {}

  void SetStatus(const std::string& text) override { report_.status = text; }
  void RepaintStatus() override {}
  void RepaintList() override {}
  bool ProcessMessages() override {
    HandOver::Main().ServePending();
    return true;
  }
  bool DebugSwitch() override { return debugSwitch_; }

 private:
  Report& report_;
  const bool debugSwitch_;
};

}  // namespace

std::optional<cmdline::Answer> ParseArguments(const std::vector<std::string>& args,
                                              Options& options) {
  constexpr std::string_view kProgram = "pelmora-census";
  bool help = false, version = false;
  std::optional<cmdline::Answer> error;
  for (std::size_t i = 0; i < args.size() && !error; ++i) {
    const std::string& arg = args[i];
    if (arg == "--json") {
      options.json = true;
    } else if (arg == "--data-dir" && i + 1 < args.size()) {
      options.dataDir = args[++i];
    } else if (arg.starts_with("--data-dir=")) {
      options.dataDir = arg.substr(11);
    } else if (arg == "--help" || arg == "-h") {
      help = true;
    } else if (arg == "--version") {
      version = true;
    } else if (prefix::Supported() && arg == "--prefixes") {
      options.listPrefixes = true;
    } else if (prefix::Supported() &&
               cmdline::TakeValue(kProgram, args, i, "--prefix", options.prefix, error)) {
      // the Wine prefix to read, over WINEPREFIX and the search
    } else if (arg == "--data-dir") {
      return cmdline::UsageError(kProgram, "--data-dir needs a folder");
    } else {
      return cmdline::UnknownArgument(kProgram, arg);
    }
  }
  if (error) return error;
  if (help) return cmdline::HelpAnswer(Usage());
  if (version) return cmdline::VersionAnswer(kProgram);
  if (options.dataDir && options.dataDir->empty())
    return cmdline::UsageError(kProgram, "--data-dir needs a folder");
  return {};
}

namespace {

// The options of a system that reads a Wine prefix.
std::string PrefixUsage() {
  if (!prefix::Supported()) return {};
  return "The registry is the user.reg of a Wine prefix: DIR of --prefix, else WINEPREFIX, else\n"
         "the newest prefix holding DataDir among ~/.wine and those of Bottles, Lutris,\n"
         "PlayOnLinux, CrossOver and Steam.\n"
         "  --prefix DIR    read the Wine prefix DIR\n"
         "  --prefixes      list the prefixes looked at, one a line: path, key or no key,\n"
         "                  DataDir, and \"used\" on the one a census reads; exit 0, or 3 when\n"
         "                  none would be used\n";
}

}  // namespace

std::string Usage() {
  return "usage: pelmora-census [--json] [--data-dir DIR]\n"
         "Lists every mailbox of the mail client's data folder (the registry's DataDir, or DIR):\n"
         "account, folder, folder count, file count and size in bytes, tab-separated, one line\n"
         "per mailbox (\\t, \\n, \\r and \\\\ escaped); the status text goes to standard error.\n"
         "  --json          print one JSON object: dataDir, status, rows, error\n"
         "  --data-dir DIR  read the data folder DIR instead of the registry's DataDir\n"
         "  -h, --help      show this help and exit\n"
         "  --version       show the version and exit\n" +
         PrefixUsage();
}

namespace {

int RunCensus(const Options& options, std::ostream& out, std::ostream& err) {
  Report report;
  std::optional<std::string> error;
  {
    // A folder given on the command line is used byte for byte.
    std::optional<std::string> given;
    if (options.dataDir) given = AsDataFolder(*options.dataDir);
    // The debug switch matters only when the registry names no folder.
    const bool debugSwitch =
        !given && ReadDebugSwitch(IniFile(SettingsPathFor(process::ExecutablePath())));
    Headless host(report, debugSwitch);
    MailBoxCensus census(host);
    census.SetFileSystem(CreateFileSystem());
    try {
      ScanMailBoxes(census, SystemRegistry(), given);
    } catch (const std::exception& e) {
      // What the window's error box would show: the program's errors, and the library's
      // (std::bad_alloc when memory runs out).
      error = ExceptionText(e);
    }
    // Workers started before an error still deliver.
    WaitForWorkers(HandOver::Main());
    report.dataDir = census.DataDir();
    report.rows = census.Rows().Take();
  }
  if (options.json) {
    WriteJson(report, error, out);
  } else {
    WriteTsv(report, out);
    err << text::ValidUtf8(report.status) << "\n";
  }
  out.flush();
  if (error) {
    err << text::ValidUtf8(*error) << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int Run(const Options& options, std::ostream& out, std::ostream& err) {
  try {
    if (options.prefix) prefix::Use(*options.prefix);
    if (options.listPrefixes) return ListPrefixes(out, err);
    return RunCensus(options, out, err);
  } catch (const std::exception& e) {
    // Before the scan or while printing (memory ran out): no worker is left running by then.
    return Failed(e, err);
  }
}

int Failed(const std::exception& e, std::ostream& err) {
  err << ExceptionText(e) << "\n";
  return 1;
}

}  // namespace pelmora::census
