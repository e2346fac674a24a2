// TPelmoraMain against the in-memory toolkit: the handlers, start-up and shut-down, and scans that
// meet commands, closes and late sizes. Runs in every build.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fixtures/FakeToolkit.h"
#include "fixtures/HeldFileSystem.h"
#include "fixtures/MailData.h"
#include "fixtures/WhileHeld.h"
#include "platform/Errors.h"
#include "ui/Main.h"
#include "ui/Program.h"
#include "workers/HandOver.h"
#include "workers/Sub.h"

namespace pelmora {
namespace {

using testdata::HeldFileSystem;
using testdata::MailBox;
using testdata::MailData;
using tk::Event;

const std::vector<MailBox>& kBoxes = testdata::kThreeBoxes;

// A factory that hands out fs once, keeping no reference of its own.
TPelmoraMain::FileSystemFactory Once(std::shared_ptr<IFileSystem3> fs) {
  auto box = std::make_shared<std::shared_ptr<IFileSystem3>>(std::move(fs));
  return [box] { return std::exchange(*box, nullptr); };
}

// The window on a fake toolkit over a generated data folder.
class MainWindowTest : public ::testing::Test {
 protected:
  explicit MainWindowTest(const std::vector<MailBox>& boxes = kBoxes)
      : data_(boxes), settings_(data_.temp() / "Pelmora.ini") {
    registry_.dataDir = data_.dataDir();
  }
  // Workers still measuring would walk the fixture while it is deleted.
  ~MainWindowTest() override { WaitForWorkers(HandOver::Main()); }

  void Create(TPelmoraMain::FileSystemFactory factory = CreateFileSystem) {
    main_ = std::make_unique<TPelmoraMain>(app_, shell_, registry_, testdata::Utf8(settings_),
                                           std::move(factory));
  }
  // Shows the window and runs the first scan as the timer's tick does.
  void Start(TPelmoraMain::FileSystemFactory factory = CreateFileSystem) {
    Create(std::move(factory));
    form().Show();
    form().Fire(Event::kTimer1Timer);
  }
  fake::MainForm& form() { return *app_.form; }
  fake::ListView& list() { return form().list; }
  const Rows& rows() { return main_->Rows().All(); }

  // Pumps until done() holds; fails after a generous time instead of hanging.
  template <typename Done>
  bool PumpUntil(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      app_.ProcessMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  bool SizesShown() {
    for (const auto& row : rows())
      if (row.SubItemCount() < 4 || row.SubItem(3).empty()) return false;
    return !rows().empty();
  }
  std::vector<std::string> Column(int subItem) {
    std::vector<std::string> texts;
    for (const auto& row : rows())
      texts.emplace_back(subItem < 0 ? row.Caption() : row.SubItem(subItem));
    return texts;
  }
  std::string Setting(const char* section, const char* key) {
    return IniFile(testdata::Utf8(settings_)).ReadString(section, key, "<missing>");
  }

  fake::Application app_;
  fake::Shell shell_;
  fake::Registry registry_;
  MailData data_;
  std::filesystem::path settings_;
  std::unique_ptr<TPelmoraMain> main_;
};

std::string Digits(std::string_view text) {
  std::string digits;
  for (char c : text)
    if (c >= '0' && c <= '9') digits += c;
  return digits;
}

TEST_F(MainWindowTest, FirstRunListsEveryMailboxAndItsSizeAndSavesNineKeysOnClose) {
  testdata::WriteBytes(settings_, "[Debug]\r\nFDataDir=0\r\n");
  Create();
  EXPECT_FALSE(form().timer.enabled);
  form().Show();
  EXPECT_EQ(app_.title, "Pelmora");
  EXPECT_EQ(app_.ghostingOff, 1);
  EXPECT_EQ(form().timer.interval, 500);
  EXPECT_TRUE(form().timer.enabled);
  // No stored geometry: every value is applied as it is, one setter each.
  EXPECT_EQ(form().moves,
            (std::vector<std::string>{"Top=80", "Left=120", "Width=708", "Height=405"}));

  form().Fire(Event::kTimer1Timer);
  EXPECT_FALSE(form().timer.enabled);
  EXPECT_EQ(Column(-1),
            (std::vector<std::string>{"alice@example.jp", "bob@example.jp", "carol@example.jp"}));
  EXPECT_EQ(Column(0), (std::vector<std::string>{"Alice", "Bob", "Carol"}));
  ASSERT_TRUE(PumpUntil([&] { return SizesShown(); }));
  for (std::size_t i = 0; i < kBoxes.size(); ++i)
    EXPECT_EQ(Digits(rows()[i].SubItem(3)), std::to_string(data_.Size(kBoxes[i]))) << i;
  EXPECT_TRUE(app_.errors.empty());

  list().widths[1] = 300;
  form().left = -1280;
  form().Fire(Event::kExit1Click);
  EXPECT_TRUE(form().closed);
  const std::pair<const char*, const char*> expected[] = {
      {"ColumnWidth0", "200"}, {"ColumnWidth1", "300"}, {"ColumnWidth2", "100"},
      {"ColumnWidth3", "100"}, {"ColumnWidth4", "150"},
  };
  for (const auto& [key, value] : expected) EXPECT_EQ(Setting("ListView1", key), value) << key;
  EXPECT_EQ(Setting("Window", "Top"), "80");
  EXPECT_EQ(Setting("Window", "Left"), "-1280");
  EXPECT_EQ(Setting("Window", "Width"), "708");
  EXPECT_EQ(Setting("Window", "Height"), "405");
  EXPECT_EQ(Setting("Debug", "FDataDir"), "0");
  EXPECT_EQ(Setting("ListView1", "ColumnWidth5"), "<missing>");
}

TEST_F(MainWindowTest, FirstShowAppliesStoredWidthsAndGeometryEachOnItsOwn) {
  testdata::WriteBytes(settings_,
                       "[ListView1]\r\nColumnWidth0=300\r\nColumnWidth2=abc\r\nColumnWidth3=-5\r\n"
                       "ColumnWidth4=0\r\nColumnWidth5=77\r\n"
                       "[Window]\r\nTop=0x40\r\nLeft=-1280\r\nWidth=$200\r\n");
  Create();
  form().Show();
  // abc is no integer and -5 no width: those columns keep the layout's widths; 0 hides column 4.
  EXPECT_EQ(list().widths, (std::array<int, 5>{300, 110, 100, 100, 0}));
  EXPECT_EQ(form().moves,
            (std::vector<std::string>{"Top=64", "Left=-1280", "Width=512", "Height=405"}));
  EXPECT_TRUE(form().timer.enabled);
}

TEST_F(MainWindowTest, AFailingFirstShowSkipsTheRestAndTheCloseSavesNothing) {
  Create([]() -> std::shared_ptr<IFileSystem3> { throw Error("サービスがありません"); });
  form().Show();
  ASSERT_EQ(app_.errors.size(), 1u);
  EXPECT_EQ(app_.errors[0],
            std::make_pair(std::string("pelmora"), std::string("サービスがありません.")));
  EXPECT_EQ(app_.ghostingOff, 0);
  EXPECT_TRUE(form().moves.empty());
  EXPECT_FALSE(form().timer.enabled);
  EXPECT_FALSE(main_->DebugSwitch());

  // Refresh still scans; the workers get no service and show no size.
  form().Fire(Event::kRefresh1Click);
  EXPECT_EQ(rows().size(), kBoxes.size());
  form().Fire(Event::kExit1Click);
  EXPECT_TRUE(form().closed);
  EXPECT_FALSE(std::filesystem::exists(settings_));
}

TEST_F(MainWindowTest, UnwritableSettingsKeepTheWindowOpenUntilTheFileCanBeWritten) {
  // Its folder's place is taken by a file, so the settings file cannot be written by anyone.
  const auto blocked = data_.temp() / "blocked";
  testdata::WriteBytes(blocked, "");
  settings_ = blocked / "Pelmora.ini";
  Start();
  ASSERT_TRUE(app_.errors.empty());

  form().Fire(Event::kExit1Click);
  ASSERT_EQ(app_.errors.size(), 1u);
  EXPECT_EQ(app_.errors[0].first, "Pelmora");
  EXPECT_EQ(app_.errors[0].second, testdata::Utf8(settings_) + " に書き込めません.");
  EXPECT_FALSE(form().closed);
  // The window is still in use: a scan runs and lists every row.
  form().Fire(Event::kRefresh1Click);
  EXPECT_EQ(rows().size(), kBoxes.size());

  std::filesystem::remove(blocked);
  std::filesystem::create_directory(blocked);
  form().Fire(Event::kExit1Click);
  EXPECT_EQ(app_.errors.size(), 1u);
  EXPECT_TRUE(form().closed);
  EXPECT_EQ(Setting("Window", "Height"), "405");
  EXPECT_EQ(Setting("ListView1", "ColumnWidth4"), "150");
}

TEST_F(MainWindowTest, ASecondCloseClosesWithoutSavingWhenTheSettingsStillCannotBeWritten) {
  const auto blocked = data_.temp() / "blocked";
  testdata::WriteBytes(blocked, "");
  settings_ = blocked / "Pelmora.ini";
  Start();
  form().Fire(Event::kExit1Click);
  ASSERT_EQ(app_.errors.size(), 1u);
  EXPECT_FALSE(form().closed);
  // The user has been told; the next request (the close box, a log-off) closes.
  form().Close();
  EXPECT_TRUE(form().closed);
  EXPECT_EQ(app_.errors.size(), 1u);
  EXPECT_FALSE(main_->DebugSwitch()) << "the settings object is released";
  EXPECT_TRUE(main_->CloseQuery()) << "and every later query lets the close go on";
}

TEST_F(MainWindowTest, OpenFolderItemsAreEnabledExactlyWhenARowIsSelected) {
  Start();
  for (int selected : {-1, 1, -1}) {
    list().Select(selected);
    form().Fire(Event::kFile1Click);
    form().Fire(Event::kPopupMenu1Popup);
    EXPECT_EQ(form().openFolder1.enabled, selected >= 0) << selected;
    EXPECT_EQ(form().openFolder2.enabled, selected >= 0) << selected;
  }
  // Each flag follows only its own menu.
  list().Select(0);
  form().Fire(Event::kFile1Click);
  EXPECT_TRUE(form().openFolder1.enabled);
  EXPECT_FALSE(form().openFolder2.enabled);
}

TEST_F(MainWindowTest, OpenFolderHandsTheShellTheJoinedPathButNeverAFile) {
  Start();
  ASSERT_EQ(main_->DataDir(), data_.dataDir());
  WaitForWorkers(HandOver::Main());  // none may still be walking what changes next
  // Bob becomes a file, Carol disappears.
  std::filesystem::remove_all(data_.root() / "Bob");
  testdata::WriteBytes(data_.root() / "Bob", "MZ");
  std::filesystem::remove_all(data_.root() / "Carol");

  struct Case {
    int row;
    bool opened;
  } cases[] = {
      {.row = -1, .opened = false},
      {.row = 0, .opened = true},
      {.row = 1, .opened = false},
      {.row = 2, .opened = true},
  };
  for (Event event :
       {Event::kOpenFolder1Click, Event::kOpenFolder2Click, Event::kListView1DblClick}) {
    for (const Case& c : cases) {
      shell_.opened.clear();
      list().Select(c.row);
      form().Fire(event);
      if (!c.opened) {
        EXPECT_TRUE(shell_.opened.empty()) << c.row;
        continue;
      }
      ASSERT_EQ(shell_.opened.size(), 1u) << c.row;
      EXPECT_EQ(shell_.opened[0].first, static_cast<void*>(&form()));
      EXPECT_EQ(shell_.opened[0].second, data_.dataDir() + kBoxes[c.row].folder);
    }
  }
  EXPECT_TRUE(app_.errors.empty());
}

// A data folder given on the command line is what every scan reads; the registry is not asked.
TEST_F(MainWindowTest, AGivenDataFolderIsReadByEveryScanInsteadOfTheRegistrys) {
  registry_.dataDir = "C:\\nowhere\\";
  Create();
  main_->GiveDataDir(data_.dataDir());
  form().Show();
  for (Event event : {Event::kTimer1Timer, Event::kRefresh1Click}) {
    form().Fire(event);
    EXPECT_EQ(main_->DataDir(), data_.dataDir());
    EXPECT_EQ(Column(0), (std::vector<std::string>{"Alice", "Bob", "Carol"}));
    ASSERT_TRUE(PumpUntil([&] { return SizesShown(); }));
  }
  EXPECT_TRUE(app_.errors.empty());
}

TEST_F(MainWindowTest, RefreshEmptiesTheListThenBuildsItAgain) {
  Start();
  ASSERT_TRUE(PumpUntil([&] { return SizesShown(); }));
  list().Select(2);
  std::size_t rowsAtFirstPump = 0;
  app_.Post([&] { rowsAtFirstPump = rows().size(); });
  form().Fire(Event::kRefresh1Click);
  // The window may handle messages before the first row too, while its mailbox is counted.
  EXPECT_LE(rowsAtFirstPump, 1u);
  EXPECT_EQ(list().selected, -1);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"Alice", "Bob", "Carol"}));
  ASSERT_TRUE(PumpUntil([&] { return SizesShown(); }));
  EXPECT_FALSE(form().bar.texts[0].empty());
}

TEST_F(MainWindowTest, TheTickSwitchesTheTimerOffEvenWhenTheScanFails) {
  registry_.dataDir = testdata::Utf8(data_.temp() / "NoSuchFolder" / "");
  Create();
  form().Show();
  form().Fire(Event::kTimer1Timer);
  EXPECT_FALSE(form().timer.enabled);
  ASSERT_EQ(app_.errors.size(), 1u);
  EXPECT_EQ(app_.errors[0].first, "Pelmora");
}

TEST_F(MainWindowTest, StatusPanelZeroTakesWhatPanelOneLeaves) {
  Create();
  struct Case {
    int bar;
    int panel0;
  } cases[] = {
      {.bar = 692, .panel0 = 642},
      {.bar = 1000, .panel0 = 950},
      {.bar = 50, .panel0 = 0},
      {.bar = 30, .panel0 = 0},
  };
  for (const Case& c : cases) {
    form().bar.width = c.bar;
    form().Fire(Event::kStatusBar1Resize);
    EXPECT_EQ(form().bar.panels.widths[0], c.panel0) << c.bar;
    EXPECT_EQ(form().bar.panels.widths[1], 50) << c.bar;
  }
}

TEST_F(MainWindowTest, DebugSwitchIsReadOnlyWhileTheSettingsAreOpen) {
  testdata::WriteBytes(settings_, "[Debug]\r\nFDataDir=1\r\n");
  Create();
  EXPECT_FALSE(main_->DebugSwitch());
  form().Show();
  EXPECT_TRUE(main_->DebugSwitch());
  form().Close();
  EXPECT_FALSE(main_->DebugSwitch());
  EXPECT_EQ(Setting("Debug", "FDataDir"), "1");
}

TEST_F(MainWindowTest, ARefreshInsideAScanRunsInFullAndTheOuterScanStops) {
  auto fs = std::make_shared<HeldFileSystem>();
  std::weak_ptr<HeldFileSystem> watch = fs;
  Create(Once(fs));
  form().Show();
  fs.reset();
  app_.Post([&] { form().Fire(Event::kRefresh1Click); });
  form().Fire(Event::kTimer1Timer);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"Alice", "Bob", "Carol"}));
  ASSERT_TRUE(PumpUntil([&] { return SizesShown(); }));
  EXPECT_EQ(Column(3), (std::vector<std::string>(3, "7")));

  // Every worker holds the service until it ends: once it is gone, count who asked for it.
  std::shared_ptr<HeldFileSystem> alive = watch.lock();
  ASSERT_TRUE(alive);
  const int calls = alive->calls;
  alive.reset();
  form().Close();
  ASSERT_TRUE(PumpUntil([&] { return watch.expired(); }));
  EXPECT_EQ(calls, 3);
}

// Holding F5: a burst of Refreshes handled while a scan runs asks for one newer scan, not one
// each; the list ends whole, and the window is idle at once (D42).
TEST_F(MainWindowTest, ABurstOfRefreshesWhileAScanRunsAsksForOneNewerScan) {
  Start();
  ASSERT_TRUE(PumpUntil([&] { return SizesShown(); }));
  const auto refresh = [&] { form().Fire(Event::kRefresh1Click); };
  int before = registry_.reads;
  for (int i = 0; i < 1000; ++i) app_.Post(refresh);
  form().Fire(Event::kRefresh1Click);
  EXPECT_EQ(registry_.reads - before, 2);  // the Refresh's own scan, then one newer
  EXPECT_TRUE(app_.posted.empty());
  EXPECT_EQ(Column(0), (std::vector<std::string>{"Alice", "Bob", "Carol"}));
  ASSERT_TRUE(PumpUntil([&] { return SizesShown(); }));

  // Key repeats spread over the scans, one a pump: each scan that meets one gives way to one
  // newer scan, never to one per repeat, and the last runs in full.
  int repeats = 0;
  std::function<void()> repeat = [&] {
    form().Fire(Event::kRefresh1Click);
    if (++repeats < 50) app_.Post(repeat);
  };
  before = registry_.reads;
  app_.Post(repeat);
  form().Fire(Event::kRefresh1Click);
  EXPECT_EQ(repeats, 50);
  EXPECT_LE(registry_.reads - before, 51);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"Alice", "Bob", "Carol"}));
  ASSERT_TRUE(PumpUntil([&] { return SizesShown(); }));
  EXPECT_TRUE(app_.errors.empty());
}

// File > Exit amid the burst: the running scan stops (D2) and no newer scan is begun for the
// Refreshes before or after it.
TEST_F(MainWindowTest, AnExitAmidARefreshBurstEndsTheScansAtOnce) {
  Start();
  ASSERT_TRUE(PumpUntil([&] { return SizesShown(); }));
  const auto refresh = [&] { form().Fire(Event::kRefresh1Click); };
  for (int i = 0; i < 500; ++i) app_.Post(refresh);
  app_.Post([&] { form().Fire(Event::kExit1Click); });
  for (int i = 0; i < 500; ++i) app_.Post(refresh);
  const int before = registry_.reads;
  const auto start = std::chrono::steady_clock::now();
  form().Fire(Event::kRefresh1Click);
  EXPECT_TRUE(form().closed);
  EXPECT_EQ(registry_.reads - before, 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_TRUE(app_.errors.empty());
}

// The start timer's tick handled inside a Refresh's scan is a request like a Refresh: one newer
// scan, not one inside the other.
TEST_F(MainWindowTest, TheStartTimerInsideAScanAsksForOneNewerScanToo) {
  Create();
  form().Show();
  app_.Post([&] { form().Fire(Event::kTimer1Timer); });
  app_.Post([&] { form().Fire(Event::kRefresh1Click); });
  form().Fire(Event::kRefresh1Click);
  EXPECT_EQ(registry_.reads, 2);
  EXPECT_FALSE(form().timer.enabled);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"Alice", "Bob", "Carol"}));
  ASSERT_TRUE(PumpUntil([&] { return SizesShown(); }));
}

TEST_F(MainWindowTest, ACloseInsideAScanSavesAtOnceAndTheScanStopsWithoutWorkers) {
  auto fs = std::make_shared<HeldFileSystem>();
  std::weak_ptr<HeldFileSystem> watch = fs;
  Create(Once(fs));
  form().Show();
  fs.reset();
  app_.Post([&] { form().Fire(Event::kExit1Click); });
  form().Fire(Event::kTimer1Timer);
  EXPECT_TRUE(form().closed);
  EXPECT_LT(rows().size(), kBoxes.size());
  EXPECT_TRUE(watch.expired());  // no worker was started
  EXPECT_EQ(Setting("Window", "Top"), "80");
  EXPECT_TRUE(app_.errors.empty());
}

TEST_F(MainWindowTest, AfterACalledOffLogOffARefreshStillListsEveryMailbox) {
  Start();
  ASSERT_TRUE(main_->CloseQuery());  // the log-off's question; then the log-off is called off
  form().Fire(Event::kRefresh1Click);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"Alice", "Bob", "Carol"}));
  // The close query released the service: the new workers end without a size.
  app_.ProcessMessages();
  EXPECT_EQ(Column(3), (std::vector<std::string>(3, "")));
  EXPECT_TRUE(app_.errors.empty());
}

TEST_F(MainWindowTest, AfterACalledOffLogOffTheSizesStillMeasuredLandInTheirRows) {
  auto fs = std::make_shared<HeldFileSystem>("Alice");
  Create(Once(fs));
  form().Show();
  form().Fire(Event::kTimer1Timer);
  ASSERT_TRUE(PumpUntil([&] { return fs->waiting == 1; }));
  ASSERT_TRUE(main_->CloseQuery());  // the log-off's question; then the log-off is called off
  fs->Release();
  ASSERT_TRUE(PumpUntil([&] { return SizesShown(); }));
  EXPECT_EQ(Digits(rows()[0].SubItem(kSizeItem)), "7000");
  EXPECT_EQ(Column(kSizeItem),
            (std::vector<std::string>{std::string(rows()[0].SubItem(kSizeItem)), "7", "7"}));
  EXPECT_TRUE(app_.errors.empty());
}

TEST_F(MainWindowTest, ALateSizeOfAnEarlierScanIsNotWrittenIntoTheNewRows) {
  auto fs = std::make_shared<HeldFileSystem>("Alice");
  Create(Once(fs));
  form().Show();
  form().Fire(Event::kTimer1Timer);
  // Bob and Carol arrive; Alice's first worker is still measuring when Refresh rebuilds the list.
  ASSERT_TRUE(PumpUntil([&] {
    return fs->calls == 3 && !rows()[1].SubItem(3).empty() && !rows()[2].SubItem(3).empty();
  }));
  form().Fire(Event::kRefresh1Click);
  ASSERT_TRUE(PumpUntil([&] { return SizesShown(); }));
  EXPECT_EQ(Column(3), (std::vector<std::string>(3, "7")));

  fs->Release();
  // The test and the window hold the service; every worker has ended when nobody else does.
  ASSERT_TRUE(PumpUntil([&] { return fs.use_count() == 2; }));
  app_.ProcessMessages();
  EXPECT_EQ(Column(3), (std::vector<std::string>(3, "7")));
}

// A mailbox whose walk does not end (a share that does not answer) keeps its row waiting; the
// window handles its messages meanwhile, the fake's being hand-overs, and what a message runs
// there follows the rules of a scan that pumps.
class AHeldRowTest : public MainWindowTest {
 protected:
  AHeldRowTest() : MainWindowTest(test::kHeldRowBoxes) {}
};

TEST_F(AHeldRowTest, TheWindowAnswersWhileARowWaitsAndRefreshOpenFolderAndCloseRunThere) {
  using test::HeldUntil;
  std::vector<std::string> folders;
  for (const MailBox& box : test::kHeldRowBoxes) folders.push_back(box.folder);
  auto fire = [&](Event event) { return [&, event] { form().Fire(event); }; };
  struct Case {
    const char* what;
    std::function<void()> command;  // handled while the row waits
    HeldUntil until;
    const char* opens;  // the folder the shell is asked for, or null
    bool closes;
    bool cannotSave;  // the settings file's folder is a file
  } cases[] = {
      {"messages only", nullptr, HeldUntil::kCommand, nullptr, false, false},
      // The Refresh's own scan lists every row once; the outer scan adds nothing after it, even
      // where the row it waited for is ready when control comes back to it.
      {"Refresh", fire(Event::kRefresh1Click), HeldUntil::kCommand, nullptr, false, false},
      {"Refresh once the walk has ended", fire(Event::kRefresh1Click), HeldUntil::kEndedFirst,
       nullptr, false, false},
      {"Open Folder on a row already made",
       [&] {
         list().Select(1);
         form().Fire(Event::kOpenFolder1Click);
       },
       HeldUntil::kCommand, "Box1", false, false},
      // Only the scan's stop signal, set as it returns, ends the held walk.
      {"close", fire(Event::kExit1Click), HeldUntil::kStopped, nullptr, true, false},
      // A close query that refuses the close stops nothing: the scan lists every row.
      {"a close that cannot save", fire(Event::kExit1Click), HeldUntil::kCommand, nullptr, false,
       true},
  };
  const auto blocked = data_.temp() / "blocked";
  testdata::WriteBytes(blocked, "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    settings_ = c.cannotSave ? blocked / "Pelmora.ini" : data_.temp() / "Pelmora.ini";
    if (!c.cannotSave) std::filesystem::remove(settings_);
    shell_.opened.clear();
    app_.errors.clear();
    auto fs = std::make_shared<HeldFileSystem>();
    test::HeldWalks held(data_.dataDir() + test::kHeldFolder);
    test::WhileHeld user(
        held,
        [](std::function<void()> task) {
          HandOver::Main().Post([task = std::move(task)](bool served) {
            if (served) task();
          });
        },
        [&] { return rows().size() == static_cast<std::size_t>(test::kHeldRow); }, c.command,
        c.until);
    Create(Once(fs));
    form().Show();
    app_.Post([&] { form().Fire(Event::kTimer1Timer); });
    app_.Run();  // the tick's scan; the loop ends with it, or once the window has closed
    user.Join();
    EXPECT_TRUE(user.Answered());
    if (c.until == test::HeldUntil::kStopped) {
      EXPECT_TRUE(user.Stopped());
    }
    // The scan does not wait for its jobs: the held walk ends soon after.
    EXPECT_TRUE(held.WaitUntilNoneHeld());
    if (!c.cannotSave) {
      EXPECT_TRUE(app_.errors.empty());
    } else {
      EXPECT_EQ(app_.errors.size(), 1u);
      EXPECT_FALSE(form().closed);
    }
    if (!c.opens) {
      EXPECT_TRUE(shell_.opened.empty());
    } else {
      EXPECT_EQ(shell_.opened.size(), 1u);
      if (!shell_.opened.empty()) {
        EXPECT_EQ(shell_.opened[0].first, static_cast<void*>(&form()));
        EXPECT_EQ(shell_.opened[0].second, data_.dataDir() + c.opens);
      }
    }
    if (c.closes) {
      EXPECT_TRUE(form().closed);
      EXPECT_EQ(rows().size(), static_cast<std::size_t>(test::kHeldRow)) << "no row after it";
      EXPECT_EQ(Setting("Window", "Top"), "80");
      EXPECT_EQ(fs->calls, 0) << "no worker starts after the close";
      continue;
    }
    EXPECT_FALSE(form().closed);
    ASSERT_EQ(Column(0), folders) << "every row once, in order";
    // A close query drops the service before it saves: after a refused one no size lands.
    if (!c.cannotSave) {
      ASSERT_TRUE(PumpUntil([&] { return SizesShown(); }));
    }
    WaitForWorkers(HandOver::Main());
    EXPECT_EQ(fs->calls, c.cannotSave ? 0 : static_cast<int>(folders.size())) << "one worker a row";
  }
}

// The program's life on any toolkit: shown, the loop until the window closes, and then a worker
// still measuring is let go: its hand-over is refused, so nothing waits for it.
TEST_F(MainWindowTest, TheProgramRunsTheLoopUntilTheWindowClosesAndLetsLateWorkersGo) {
  auto fs = std::make_shared<HeldFileSystem>("Alice");
  app_.Post([&] { app_.form->Fire(Event::kTimer1Timer); });
  app_.Post([&] { app_.form->Fire(Event::kExit1Click); });
  EXPECT_EQ(RunProgram(app_, shell_, registry_, testdata::Utf8(settings_), [fs] { return fs; }), 0);
  EXPECT_EQ(app_.runs, 1);
  EXPECT_EQ(Setting("Window", "Top"), "80");
  EXPECT_TRUE(app_.errors.empty());

  // No loop serves hand-overs any more: an open one would hold the worker for good.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (fs->waiting == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  fs->Release();
  while (LiveWorkers() > 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(LiveWorkers(), 0);
  HandOver::Main().Reopen();

  // A window that cannot be made: its error in the error box, no loop, exit code 0 all the same.
  app_.createError = "ウィンドウを作成できません";
  EXPECT_EQ(RunProgram(app_, shell_, registry_, testdata::Utf8(settings_)), 0);
  EXPECT_EQ(app_.runs, 1);
  ASSERT_EQ(app_.errors.size(), 1u);
  EXPECT_EQ(app_.errors[0].second, "ウィンドウを作成できません.");
  HandOver::Main().Reopen();
}

}  // namespace
}  // namespace pelmora
