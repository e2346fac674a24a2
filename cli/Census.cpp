#include "cli/Census.h"

#include <exception>
#include <memory>

#include "cli/Report.h"
#include "platform/Errors.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "scan/DataDir.h"
#include "scan/RowModel.h"
#include "scan/ScanMailBoxes.h"
#include "settings/IniFile.h"
#include "ui/ErrorBox.h"
#include "workers/FileSystem.h"
#include "workers/HandOver.h"
#include "workers/Sub.h"

namespace pelmora::census {

namespace {

// The single scan's number: no other scan runs in this process.
constexpr int kScan = 1;

// The window without a window: the list lives in a row model that `report` receives once every
// worker has ended; hand-overs are served while the scan pumps and, afterwards, until then. Main
// thread only.
class Headless : public ScanTarget, public SizeTarget {
 public:
  Headless(Report& report, bool debugSwitch, std::shared_ptr<IFileSystem3> fileSystem)
      : report_(report), debugSwitch_(debugSwitch), fileSystem_(std::move(fileSystem)) {}

  void ClearRows() override { rows_.Clear(); }
  void AppendRow(const std::string& caption) override { rows_.Append(caption); }
  void AppendSubItem(const std::string& text) override { rows_.AppendSubItem(text); }
  void SetStatus(const std::string& text) override { report_.status = text; }
  void RepaintList() override {}
  void RepaintStatus() override {}
  bool ProcessMessages() override {
    HandOver::Main().ServePending();
    return true;
  }
  bool DebugSwitch() override { return debugSwitch_; }
  void StartWorker(int index, const std::string& folder) override {
    TMyThread::Create(index, folder, fileSystem_, kScan);
  }

  bool IsCurrentScan(int scan) const override { return scan == kScan; }
  int RowCount() const override { return rows_.Count(); }
  int SubItemCount(int row) const override { return rows_.SubItemCount(row); }
  void SetSizeText(int row, const std::string& text) override {
    rows_.SetSubItem(row, kSizeItem, text);
  }

  // The rows as the list holds them, into the report.
  void FillReport() { report_.rows = rows_.Take(); }

 private:
  Report& report_;
  const bool debugSwitch_;
  const std::shared_ptr<IFileSystem3> fileSystem_;
  RowModel rows_;
};

}  // namespace

std::optional<cmdline::Answer> ParseArguments(const std::vector<std::string>& args,
                                              Options& options) {
  constexpr std::string_view kProgram = "pelmora-census";
  bool help = false, version = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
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
    } else if (arg == "--data-dir") {
      return cmdline::UsageError(kProgram, "--data-dir needs a folder");
    } else {
      return cmdline::UnknownArgument(kProgram, arg);
    }
  }
  if (help) return cmdline::HelpAnswer(Usage());
  if (version) return cmdline::VersionAnswer(kProgram);
  if (options.dataDir && options.dataDir->empty())
    return cmdline::UsageError(kProgram, "--data-dir needs a folder");
  return {};
}

std::string Usage() {
  return "usage: pelmora-census [--json] [--data-dir DIR]\n"
         "Lists every mailbox of the mail client's data folder (the registry's DataDir, or DIR):\n"
         "account, folder, folder count, file count and size in bytes, tab-separated, one line\n"
         "per mailbox (\\t, \\n, \\r and \\\\ escaped); the status text goes to standard error.\n"
         "  --json          print one JSON object: dataDir, status, rows, error\n"
         "  --data-dir DIR  read the data folder DIR instead of the registry's DataDir\n"
         "  -h, --help      show this help and exit\n"
         "  --version       show the version and exit\n";
}

std::string AsDataFolder(std::string dir) {
  if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir += dir[0] == '/' ? '/' : '\\';
  return dir;
}

namespace {

int RunCensus(const Options& options, std::ostream& out, std::ostream& err) {
  Report report;
  std::optional<std::string> error;
  {
    // A folder given on the command line is used byte for byte.
    std::unique_ptr<Registry> given;
    if (options.dataDir) given = std::make_unique<GivenDataDir>(AsDataFolder(*options.dataDir));
    Registry& registry = given ? *given : SystemRegistry();
    // The debug switch matters only when the registry names no folder.
    const bool debugSwitch =
        !given &&
        IniFile(SettingsPathFor(process::ExecutablePath())).ReadBool("Debug", "FDataDir", false);
    Headless window(report, debugSwitch, CreateFileSystem());
    SetSizeTarget(&window);
    try {
      ScanMailBoxes(window, registry, report.dataDir);
    } catch (const std::exception& e) {
      // What the window's error box would show: the program's errors, and the library's
      // (std::bad_alloc when memory runs out).
      error = ExceptionText(e);
    }
    // Workers started before an error still deliver.
    WaitForWorkers(HandOver::Main());
    SetSizeTarget(nullptr);
    window.FillReport();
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
