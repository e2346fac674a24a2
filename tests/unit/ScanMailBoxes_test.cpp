#include "scan/ScanMailBoxes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "fixtures/DataFolder.h"
#include "fixtures/ScanFakes.h"
#include "workers/FileSystem.h"
#include "workers/HandOver.h"
#include "workers/Pool.h"
#include "workers/Sub.h"

namespace pelmora::test {
namespace {

const std::string kFound = " データフォルダ：";
const std::string kNotFound = " データフォルダが見つかりません。";

// Three mailboxes: "A" (with MailBox.ini), "B" (without, one subfolder) and the nested
// "Acc\Inbox"; the data folder itself holds Folder.lst (when written) and them.
void ThreeMailBoxes(const DataFolder& data) {
  data.MailBoxIni("A", "Alice");
  data.File("A/1.eml", "0123456789");
  data.File("B/sub/x.eml", "x");
  data.MailBoxIni("Acc/Inbox", "Nested");
  data.File("Acc/Inbox/Cur/1.eml", "1");
}

// {D} stands for the data folder, {d} for the same without its final separator.
std::string Replace(std::string text, const std::string& dir) {
  for (std::size_t at; (at = text.find("{D}")) != std::string::npos;) text.replace(at, 3, dir);
  const std::string cut = dir.substr(0, dir.size() - 1);
  for (std::size_t at; (at = text.find("{d}")) != std::string::npos;) text.replace(at, 3, cut);
  return text;
}

struct Outcome {
  std::vector<std::string> statuses;
  Rows rows = {};
  std::vector<std::pair<int, std::string>> workers = {};
  std::string error = "";    // none; open errors are matched on their fixed parts
  std::string dataDir = "";  // the census's data folder afterwards
};

struct ScanCase {
  const char* name;
  std::function<FakeRegistry(const std::string& dir)> registry;
  bool debugSwitch;
  std::optional<std::string> folderList;  // bytes of Folder.lst; none: no file
  Outcome expected;
};

FakeRegistry DirValue(const std::string& dir) {
  return FakeRegistry::Text(dir);
}

// Runs the scan on a fresh data folder and compares what it did with the expected outcome.
void RunCase(const ScanCase& c) {
  SCOPED_TRACE(c.name);
  DataFolder data;
  ThreeMailBoxes(data);
  if (c.folderList) data.File("Folder.lst", *c.folderList);
  const std::string dir = data.Dir();
  FakeRegistry registry = c.registry(dir);
  RecordingTarget target;
  target.debugSwitch = c.debugSwitch;
  target.SetDataDir("stale");
  std::string error;
  try {
    ScanMailBoxes(target, registry);
  } catch (const Error& e) {
    error = e.what();
  }
  ASSERT_EQ(registry.asked.size(), 1u);
  EXPECT_EQ(registry.asked[0].first, "Software\\RimArts\\B2\\Settings");
  EXPECT_EQ(registry.asked[0].second, "DataDir");

  std::vector<std::string> statuses;
  for (const auto& s : c.expected.statuses) statuses.push_back(Replace(s, dir));
  EXPECT_EQ(target.statuses, statuses);
  Rows rows = c.expected.rows;
  for (auto& row : rows)
    for (int i = 0; i < row.SubItemCount(); ++i)
      row.SetSubItem(i, Replace(std::string(row.SubItem(i)), dir));
  EXPECT_EQ(target.rows, rows);
  std::vector<std::pair<int, std::string>> workers;
  for (const auto& [i, folder] : c.expected.workers) workers.emplace_back(i, Replace(folder, dir));
  EXPECT_EQ(target.workers, workers);
  EXPECT_EQ(target.DataDir(), Replace(c.expected.dataDir, dir));

  const std::string want = Replace(c.expected.error, dir);
  if (want.starts_with("ファイル ")) {
    // The system's own text stands between the fixed parts.
    EXPECT_TRUE(error.starts_with(want)) << error;
    EXPECT_GT(error.size(), want.size() + 1) << error;
    EXPECT_TRUE(error.ends_with(" ")) << error;
  } else {
    EXPECT_EQ(error, want);
  }
}

const RecordedRow kRowA{"Alice", {"A", "0", "2", ""}};
const RecordedRow kRowB{"", {"B", "1", "1", ""}};
const RecordedRow kRowNested{"Nested", {"Acc\\Inbox", "1", "2", ""}};

TEST(ScanMailBoxes, StatusRowsAndWorkers) {
  const std::string list = "A\r\nB\r\nAcc\\Inbox";
  const ScanCase cases[] = {
      {.name = "data folder from the registry",
       .registry = DirValue,
       .debugSwitch = false,
       .folderList = list,
       .expected = {.statuses = {"", kFound + "{D}", " A", " B", " Acc\\Inbox", kFound + "{D}"},
                    .rows = {kRowA, kRowB, kRowNested},
                    .workers = {{0, "{D}A"}, {1, "{D}B"}, {2, "{D}Acc\\Inbox"}},
                    .dataDir = "{D}"}},
      {.name = "missing key or value, switch off",
       .registry = [](const std::string&) { return FakeRegistry(); },
       .debugSwitch = false,
       .folderList = list,
       .expected = {.statuses = {"", kNotFound}, .dataDir = ""}},
      {.name = "empty text, switch off",
       .registry = [](const std::string&) { return FakeRegistry::Text(""); },
       .debugSwitch = false,
       .folderList = list,
       .expected = {.statuses = {"", kNotFound}, .dataDir = ""}},
      {.name = "a number of no size reads as empty",
       .registry =
           [](const std::string&) { return FakeRegistry(RegistryRead::kFound, kRegDword, {}); },
       .debugSwitch = false,
       .folderList = list,
       .expected = {.statuses = {"", kNotFound}, .dataDir = ""}},
      {.name = "missing, switch on: the built-in folder",
       .registry = [](const std::string&) { return FakeRegistry(); },
       .debugSwitch = true,
       .folderList = list,
       .expected = {.statuses = {"", kFound + "C:\\Pelmora\\Data\\"},
                    .error = "ファイル C:\\Pelmora\\Data\\Folder.lst は開けません。 ",
                    .dataDir = "C:\\Pelmora\\Data\\"}},
      {.name = "a number",
       .registry =
           [](const std::string&) {
             return FakeRegistry(RegistryRead::kFound, kRegDword, {1, 0, 0, 0});
           },
       .debugSwitch = true,
       .folderList = list,
       .expected = {.statuses = {""},
                    .error = "'DataDir' のデータ型が不正です",
                    .dataDir = "stale"}},
      {.name = "data vanished after the size query",
       .registry =
           [](const std::string&) { return FakeRegistry(RegistryRead::kFailed, kRegSz, {}); },
       .debugSwitch = true,
       .folderList = list,
       .expected = {.statuses = {""},
                    .error = "'DataDir' の取得に失敗しました",
                    .dataDir = "stale"}},
      {.name = "expandable text is taken literally",
       .registry =
           [](const std::string& dir) {
             return FakeRegistry::Text(dir + "%PELMORA_NO_SUCH%" + kSep, kRegExpandSz);
           },
       .debugSwitch = false,
       .folderList = list,
       .expected = {.statuses = {"", kFound + "{D}%PELMORA_NO_SUCH%" + kSep},
                    .error = std::string("ファイル {D}%PELMORA_NO_SUCH%") + kSep +
                             "Folder.lst は開けません。 ",
                    .dataDir = std::string("{D}%PELMORA_NO_SUCH%") + kSep}},
      {.name = "text ends at its first NUL",
       .registry =
           [](const std::string& dir) {
             FakeRegistry r = FakeRegistry::Text(dir + "X");
             RegistryValue v;
             r.Read("", "", v);
             v.data[v.data.size() - 4] = 0;  // the "X" becomes a NUL
             return FakeRegistry(RegistryRead::kFound, kRegSz, v.data);
           },
       .debugSwitch = false,
       .folderList = "A",
       .expected = {.statuses = {"", kFound + "{D}", " A", kFound + "{D}"},
                    .rows = {kRowA},
                    .workers = {{0, "{D}A"}},
                    .dataDir = "{D}"}},
      {.name = "no trailing separator",
       .registry =
           [](const std::string& dir) { return FakeRegistry::Text(dir.substr(0, dir.size() - 1)); },
       .debugSwitch = false,
       .folderList = list,
       .expected = {.statuses = {"", kFound + "{d}"},
                    .error = "ファイル {d}Folder.lst は開けません。 ",
                    .dataDir = "{d}"}},
      {.name = "no Folder.lst",
       .registry = DirValue,
       .debugSwitch = false,
       .folderList = std::nullopt,
       .expected = {.statuses = {"", kFound + "{D}"},
                    .error = "ファイル {D}Folder.lst は開けません。 ",
                    .dataDir = "{D}"}},
      {.name = "empty Folder.lst",
       .registry = DirValue,
       .debugSwitch = false,
       .folderList = "",
       .expected = {.statuses = {"", kFound + "{D}", kFound + "{D}"}, .dataDir = "{D}"}},
      {.name = "a final break starts no line",
       .registry = DirValue,
       .debugSwitch = false,
       .folderList = "A\r\n",
       .expected = {.statuses = {"", kFound + "{D}", " A", kFound + "{D}"},
                    .rows = {kRowA},
                    .workers = {{0, "{D}A"}},
                    .dataDir = "{D}"}},
      {.name = "a lone break is one empty line: the data folder itself",
       .registry = DirValue,
       .debugSwitch = false,
       .folderList = "\n",
       .expected = {.statuses = {"", kFound + "{D}", " ", kFound + "{D}"},
                    .rows = {{"", {"", "6", "6", ""}}},
                    .workers = {{0, "{D}"}},
                    .dataDir = "{D}"}},
      {.name = "an empty line between others",
       .registry = DirValue,
       .debugSwitch = false,
       .folderList = "A\n\nB",
       .expected = {.statuses = {"", kFound + "{D}", " A", " ", " B", kFound + "{D}"},
                    .rows = {kRowA, {"", {"", "6", "6", ""}}, kRowB},
                    .workers = {{0, "{D}A"}, {1, "{D}"}, {2, "{D}B"}},
                    .dataDir = "{D}"}},
      {.name = "a UTF-8 byte-order mark is not part of the first line",
       .registry = DirValue,
       .debugSwitch = false,
       .folderList = "\xEF\xBB\xBF"
                     "A\rB",
       .expected = {.statuses = {"", kFound + "{D}", " A", " B", kFound + "{D}"},
                    .rows = {kRowA, kRowB},
                    .workers = {{0, "{D}A"}, {1, "{D}B"}},
                    .dataDir = "{D}"}},
      {.name = "a NUL ends the list",
       .registry = DirValue,
       .debugSwitch = false,
       .folderList = std::string("A\nB\0\nAcc\\Inbox", 14),
       .expected = {.statuses = {"", kFound + "{D}", " A", " B", kFound + "{D}"},
                    .rows = {kRowA, kRowB},
                    .workers = {{0, "{D}A"}, {1, "{D}B"}},
                    .dataDir = "{D}"}},
  };
  for (const ScanCase& c : cases) RunCase(c);
}

// What stays on screen when a mailbox folder path fails its checks: the rows before it complete
// but without sizes, the failing row with caption and folder name only, panel 0 as it was, and
// no worker for any row.
// Each worker is handed the size its row's walk measured, so that no mailbox is walked twice.
TEST(ScanMailBoxes, WorkersAreHandedTheSizesTheirRowsWalkMeasured) {
  DataFolder data;
  ThreeMailBoxes(data);
  data.File("Folder.lst", "A\r\nB\r\nAcc\\Inbox");
  FakeRegistry registry = FakeRegistry::Text(data.Dir());
  RecordingTarget target;
  ScanMailBoxes(target, registry);
  const auto ini = [&data](const char* box) {
    return std::filesystem::file_size(data.Host(box) / "MailBox.ini");
  };
  EXPECT_EQ(target.measured,
            (std::vector<std::optional<std::uint64_t>>{ini("A") + 10, 1, ini("Acc/Inbox") + 1}));
}

TEST(ScanMailBoxes, PathErrorsLeaveEarlierRowsAndStartNoWorker) {
  struct Case {
    std::string line;
    const char* error;
  } cases[] = {
      {"Missing", "指定されたパスが見つかりません"},
      {"A" + std::string(kSep) + "1.eml", "指定されたパスが見つかりません"},  // a file
      {std::string(250, 'x'), "指定されたパスが長すぎます"},
      {"x:y", "パスの形式がサポートされていません"},
      {"x|y", "パスに無効な文字が含まれています"},
      {"x\ty", "パスに無効な文字が含まれています"},
      {"x\"y", "パスに無効な文字が含まれています"},
      {"x<y", "パスに無効な文字が含まれています"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    DataFolder data;
    ThreeMailBoxes(data);
    data.File("Folder.lst", "A\r\nB\r\n" + c.line + "\r\nAcc\\Inbox\r\n");
    FakeRegistry registry = FakeRegistry::Text(data.Dir());
    RecordingTarget target;
    try {
      ScanMailBoxes(target, registry);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), c.error);
    }
    const Rows rows{kRowA, kRowB, {"", {c.line}}};
    EXPECT_EQ(target.rows, rows);
    EXPECT_EQ(target.Status(), " B");
    EXPECT_TRUE(target.workers.empty());
  }
}

TEST(ScanMailBoxes, FirstRowFailingKeepsTheDataFolderText) {
  DataFolder data;
  data.File("Folder.lst", "Missing\r\n");
  FakeRegistry registry = FakeRegistry::Text(data.Dir());
  RecordingTarget target;
  EXPECT_THROW(ScanMailBoxes(target, registry), Error);
  EXPECT_EQ(target.Status(), kFound + data.Dir());
  EXPECT_EQ(target.rows, (Rows{{"", {"Missing"}}}));
}

TEST(ScanMailBoxes, WorkerCreationFailureKeepsRowsAndEarlierWorkers) {
  DataFolder data;
  ThreeMailBoxes(data);
  data.File("Folder.lst", "A\r\nB\r\nAcc\\Inbox\r\n");
  FakeRegistry registry = FakeRegistry::Text(data.Dir());
  RecordingTarget target;
  target.failWorker = 1;
  try {
    ScanMailBoxes(target, registry);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "スレッド作成エラー: test");
  }
  EXPECT_EQ(target.rows, (Rows{kRowA, kRowB, kRowNested}));
  EXPECT_EQ(target.workers, (std::vector<std::pair<int, std::string>>{{0, data.Dir() + "A"}}));
  EXPECT_EQ(target.Status(), kFound + data.Dir());
}

// A Refresh or a close handled while the scan pumps messages: the outer scan stops at once.
TEST(ScanMailBoxes, StopsWhenMessagesSayANewerScanOrACloseHappened) {
  DataFolder data;
  ThreeMailBoxes(data);
  data.File("Folder.lst", "A\r\nB\r\nAcc\\Inbox\r\n");
  FakeRegistry registry = FakeRegistry::Text(data.Dir());
  RecordingTarget target;
  int pumps = 0;
  target.onMessages = [&] { return ++pumps < 2; };
  ScanMailBoxes(target, registry);
  EXPECT_EQ(pumps, 2);
  EXPECT_EQ(target.rows, (Rows{kRowA, kRowB}));
  EXPECT_EQ(target.Status(), " B");
  EXPECT_TRUE(target.workers.empty());
}

// A scan run from inside the pump (a Refresh) fills the list in full; the outer one then adds
// nothing. The nested scan sees a list the outer one cleared and started filling.
TEST(ScanMailBoxes, NestedScanOwnsTheListAfterwards) {
  DataFolder data;
  ThreeMailBoxes(data);
  data.File("Folder.lst", "A\r\nB\r\n");
  FakeRegistry registry = FakeRegistry::Text(data.Dir());
  RecordingTarget target;
  int scans = 0;
  bool nested = false;
  target.onMessages = [&] {
    if (scans > 1) return false;  // the outer scan: a newer one has run
    if (!nested) {
      nested = true;
      ++scans;
      ScanMailBoxes(target, registry);
      ++scans;
      return false;
    }
    return true;
  };
  ScanMailBoxes(target, registry);
  EXPECT_EQ(target.rows, (Rows{kRowA, kRowB}));
  EXPECT_EQ(target.workers, (std::vector<std::pair<int, std::string>>{{0, data.Dir() + "A"},
                                                                      {1, data.Dir() + "B"}}));
}

#ifdef __linux__
// The process's threads right now.
int ThreadsNow() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("Threads:")) return std::stoi(line.substr(8));
  return 0;
}
#endif

// The scan, its workers and the hand-over as the headless census runs them, on a Folder.lst of
// 20 000 lines: every row is counted and measured exactly, the census ends, and the threads stay
// within the pool's bound (one thread per mailbox once exhausted the machine).
TEST(ScanMailBoxes, TwentyThousandMailBoxesEndExactlyOnBoundedThreads) {
#ifdef _WIN32
  constexpr int kMailBoxes = 2'000;  // files are slow to make under Wine; the bound is the same
#else
  constexpr int kMailBoxes = 20'000;
#endif
  DataFolder data;
  std::string list;
  for (int i = 0; i < kMailBoxes; ++i) {
    const std::string name = std::to_string(i) + ".m";
    list += name + "\r\n";
    fs::create_directories(data.Host(name));
    if (i % 3 != 0)
      WriteBytes(data.Host(name) / "1.eml", std::string(static_cast<std::size_t>(i % 10), 'x'));
  }
  data.File("Folder.lst", list);

  // The window as the census has it: workers start for real, and hand-overs are served in pumps.
  class Live : public RecordingTarget {
   public:
    Live() { SetFileSystem(CreateFileSystem()); }
    void StartWorker(int index, const std::string& folder,
                     std::optional<std::uint64_t> bytes) override {
      // The census's own start, past the recording fake's.
      MailBoxCensus::StartWorker(index, folder, bytes);  // NOLINT(bugprone-parent-virtual-call)
    }
    bool ProcessMessages() override {
      HandOver::Main().ServePending();
      return true;
    }
  } target;

  std::atomic<bool> done{false};
  std::atomic<int> peak{0};
#ifdef __linux__
  std::thread sampler([&] {
    while (!done) {
      peak = std::max(peak.load(), ThreadsNow());
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
#endif
  FakeRegistry registry = FakeRegistry::Text(data.Dir());
  ScanMailBoxes(target, registry);
  WaitForWorkers(HandOver::Main());
  done = true;
#ifdef __linux__
  sampler.join();
  // The main thread, the sampler, the pool and a thread or two of the sanitizers' own.
  EXPECT_LE(peak.load(), Pool::Main().Limit() + 4);
#endif

  ASSERT_EQ(target.rows.size(), static_cast<std::size_t>(kMailBoxes));
  EXPECT_EQ(target.workers.size(), 0u);  // they were started for real, not recorded
  for (int i = 0; i < kMailBoxes; ++i) {
    const bool file = i % 3 != 0;
    const RecordedRow want{
        "", {std::to_string(i) + ".m", "0", file ? "1" : "0", std::to_string(file ? i % 10 : 0)}};
    ASSERT_EQ(target.rows[i], want) << i;
  }
  EXPECT_EQ(LiveWorkers(), 0);
}

}  // namespace
}  // namespace pelmora::test
