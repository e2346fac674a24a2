// TPelmoraMain on the real Win32 window: the timer, menus, mouse, the close paths and the
// hand-over as the window system delivers them. The rules themselves are MainWindow_test's.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fixtures/FakeToolkit.h"
#include "fixtures/HeldFileSystem.h"
#include "fixtures/MailData.h"
#include "fixtures/WhileHeld.h"
#include "gui/Win32Test_win32.h"
#include "settings/IniFile.h"
#include "ui/Main.h"
#include "workers/HandOver.h"
#include "workers/Sub.h"

namespace pelmora::win32 {
namespace {

using namespace testing;
using testdata::HeldFileSystem;
using testdata::MailBox;
using testdata::MailData;

const std::vector<MailBox>& kBoxes = testdata::kThreeBoxes;

// The registry, with a hook that runs once when the scan next reads it (inside that scan).
class HookedRegistry : public fake::Registry {
 public:
  RegistryRead Read(const std::string& key, const std::string& name, RegistryValue& out) override {
    if (auto hook = std::exchange(onRead, nullptr)) hook();
    return fake::Registry::Read(key, name, out);
  }
  std::function<void()> onRead;
};

class Win32MainTest : public ::testing::Test {
 protected:
  explicit Win32MainTest(const std::vector<MailBox>& mailBoxes = kBoxes)
      : boxes(mailBoxes), data(mailBoxes), settings(data.temp() / "Pelmora.ini") {
    registry.dataDir = data.dataDir();
  }
  ~Win32MainTest() override {
    main.reset();
    app.reset();
    HandOver::Main().Reopen();
  }
  // A fresh program run: application and window, the window shown.
  void Start(TPelmoraMain::FileSystemFactory factory = CreateFileSystem) {
    main.reset();
    app.reset();
    HandOver::Main().Reopen();
    app = std::make_unique<Application>(GetModuleHandleW(nullptr));
    main = std::make_unique<TPelmoraMain>(*app, shell, registry, test::Utf8(settings),
                                          std::move(factory));
    form().Show();
  }
  MainForm& form() { return static_cast<MainForm&>(main->Form()); }
  const RowModel& rows() { return main->Rows(); }
  bool Pump(const std::function<bool()>& done) { return PumpUntil(*app, done, 20000); }
  bool SizesShown() {
    if (rows().Count() != static_cast<int>(boxes.size())) return false;
    for (int row = 0; row < rows().Count(); ++row) {
      if (rows().SubItem(row, 3).empty()) return false;
    }
    return true;
  }
  // Runs the message loop and lets late workers go, as the program does; true when the window
  // ended it (a watchdog ends it after 20 seconds otherwise).
  bool RunLoop() {
    const UINT_PTR watchdog =
        SetTimer(nullptr, 0, 20000, [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(1); });
    app->Run();
    HandOver::Main().Close();
    KillTimer(nullptr, watchdog);
    return form().Handle() == nullptr;
  }
  std::string Setting(const char* section, const char* key) {
    return IniFile(test::Utf8(settings)).ReadString(section, key, "<missing>");
  }
  void Click(POINT at, UINT down) { testing::Click(*app, form().ListHandle(), at, down); }
  POINT RowPoint(int row) { return CellCentre(form().ListHandle(), row, 0); }
  bool Grayed(HMENU menu) { return GetMenuState(menu, 0, MF_BYPOSITION) & MF_GRAYED; }

  fake::Shell shell;
  HookedRegistry registry;
  const std::vector<MailBox>& boxes;
  MailData data;
  std::filesystem::path settings;
  std::unique_ptr<Application> app;
  std::unique_ptr<TPelmoraMain> main;
};

TEST_F(Win32MainTest, TheTimersTickListsTheMailboxesAndExitSavesTheSettingsForTheNextStart) {
  Start();
  EXPECT_EQ(app->Title(), "Pelmora");
  EXPECT_TRUE(form().Timer1().Enabled());
  EXPECT_EQ(form().Timer1().Interval(), 500);
  // Panel 0 takes what panel 1 leaves of the real bar.
  RECT bar{};
  GetWindowRect(form().StatusHandle(), &bar);
  int edges[2] = {};
  SendMessageW(form().StatusHandle(), SB_GETPARTS, 2, reinterpret_cast<LPARAM>(edges));
  EXPECT_EQ(edges[0], (bar.right - bar.left) - MulDiv(50, form().Dpi(), 96));

  ASSERT_TRUE(Pump([&] { return SizesShown(); }));
  EXPECT_FALSE(form().Timer1().Enabled()) << "one tick";
  EXPECT_EQ(rows().Caption(1), "bob@example.jp");
  EXPECT_EQ(rows().SubItem(1, 0), "Bob");

  form().ListView1().SetColumnWidth(1, 300);
  form().SetLeft(40);
  form().SetTop(30);
  PostMessageW(form().Handle(), WM_COMMAND, CommandId(tk::Event::kExit1Click), 0);
  EXPECT_TRUE(RunLoop()) << "Exit ends the loop";
  for (const char* key :
       {"ColumnWidth0", "ColumnWidth1", "ColumnWidth2", "ColumnWidth3", "ColumnWidth4"}) {
    EXPECT_NE(Setting("ListView1", key), "<missing>") << key;
  }
  for (const char* key : {"Top", "Left", "Width", "Height"}) {
    EXPECT_NE(Setting("Window", key), "<missing>") << key;
  }
  EXPECT_EQ(Setting("ListView1", "ColumnWidth1"), "300");

  Start();
  EXPECT_EQ(SendMessageW(form().ListHandle(), LVM_GETCOLUMNWIDTH, 1, 0), 300);
  RECT r{};
  GetWindowRect(form().Handle(), &r);
  EXPECT_EQ(r.left, 40);
  EXPECT_EQ(r.top, 30);
}

TEST_F(Win32MainTest, OpenFolderItemsFollowTheSelectionAndOpenTheJoinedPath) {
  Start();
  ASSERT_TRUE(Pump([&] { return SizesShown(); }));
  const HMENU file = form().FileMenu();
  SendMessageW(form().Handle(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
  EXPECT_TRUE(Grayed(file)) << "nothing selected";

  // A double-click on the blank area with nothing selected opens nothing.
  Click({RowPoint(2).x, RowPoint(2).y + 100}, WM_LBUTTONDBLCLK);
  EXPECT_TRUE(shell.opened.empty());

  Click(RowPoint(1), WM_LBUTTONDOWN);
  SendMessageW(form().Handle(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
  EXPECT_FALSE(Grayed(file));
  Click(RowPoint(1), WM_LBUTTONDBLCLK);
  ASSERT_EQ(shell.opened.size(), 1u);
  EXPECT_EQ(shell.opened[0].first, form().Handle());
  EXPECT_EQ(shell.opened[0].second, data.dataDir() + "Bob");

  // The context menu from the keyboard: its item enabled while open, chosen.
  bool grayedWhileOpen = true;
  ModalWatcher choose([&] {
    const HWND menu = FindThreadWindow(L"#32768");
    if (!menu) return false;
    grayedWhileOpen = Grayed(form().PopupMenu());
    PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
    return true;
  });
  SendMessageW(form().ListHandle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(form().ListHandle()),
               MAKELPARAM(-1, -1));
  PumpFor(*app, 50);
  EXPECT_TRUE(choose.done());
  EXPECT_FALSE(grayedWhileOpen);
  ASSERT_EQ(shell.opened.size(), 2u);
  EXPECT_EQ(shell.opened[1].second, data.dataDir() + "Bob");

  // After a Refresh the list is new and nothing is selected: the item is off again.
  PostMessageW(form().Handle(), WM_COMMAND, CommandId(tk::Event::kRefresh1Click), 0);
  ASSERT_TRUE(Pump([&] { return SizesShown(); }));
  SendMessageW(form().Handle(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
  EXPECT_TRUE(Grayed(file));
}

TEST_F(Win32MainTest, AnUnwritableSettingsFileRefusesTheFirstCloseAndNotTheNext) {
  Start();
  std::filesystem::create_directory(settings);  // a folder where the file should be
  std::vector<std::wstring> shown;              // every error box, answered
  ModalWatcher answer([&] {
    if (const HWND box = FindThreadWindow(L"#32770", L"Pelmora")) {
      shown.push_back(FirstMessage(box));
      PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
    return false;
  });
  PostMessageW(form().Handle(), WM_CLOSE, 0, 0);
  ASSERT_TRUE(Pump([&] { return shown.size() == 1; }));
  std::string expected = test::Utf8(settings);
  expected.append(" に書き込めません.");
  EXPECT_EQ(shown[0], Wide(expected));
  PumpFor(*app, 50);
  EXPECT_TRUE(IsWindow(form().Handle()));
  EXPECT_FALSE(app->Terminated());
  // The second request, a log-off's question, is answered yes without a second box.
  EXPECT_TRUE(SendMessageW(form().Handle(), WM_QUERYENDSESSION, 0, 0));
  EXPECT_EQ(shown.size(), 1u);
  PostMessageW(form().Handle(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(RunLoop());
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_TRUE(std::filesystem::is_directory(settings)) << "nothing was saved";
}

TEST_F(Win32MainTest, ARefreshInsideAScanRunsInFullAndTheOuterScanAddsNothing) {
  Start();
  registry.onRead = [&] {
    registry.onRead = [] {};  // the inner scan's read: nothing more
    PostMessageW(form().Handle(), WM_COMMAND, CommandId(tk::Event::kRefresh1Click), 0);
  };
  ASSERT_TRUE(Pump([&] { return SizesShown(); }));
  PumpFor(*app, 200);
  ASSERT_EQ(rows().Count(), 3) << "no row twice";
  for (int row = 0; row < 3; ++row) EXPECT_EQ(rows().SubItem(row, 0), kBoxes[row].folder);
}

TEST_F(Win32MainTest, ACloseInsideTheFirstScanEndsTheProgramOnceTheScanReturns) {
  auto fs = std::make_shared<HeldFileSystem>();
  registry.onRead = [&] { PostMessageW(form().Handle(), WM_CLOSE, 0, 0); };
  Start([fs] { return fs; });
  EXPECT_TRUE(RunLoop());
  EXPECT_LE(rows().Count(), 1);
  EXPECT_EQ(fs->calls, 0) << "no worker starts after the close";
  EXPECT_NE(Setting("Window", "Top"), "<missing>");
}

// Runs, on the thread that made it, the tasks that other threads post: each is one posted message
// to a message-only window of its own.
class PostedTasks {
 public:
  PostedTasks() {
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = Proc;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.lpszClassName = kClass;
    RegisterClassExW(&cls);  // fails harmlessly when an earlier test registered it
    hwnd_ = CreateWindowExW(0, kClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, cls.hInstance,
                            nullptr);
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~PostedTasks() { DestroyWindow(hwnd_); }
  PostedTasks(const PostedTasks&) = delete;
  PostedTasks& operator=(const PostedTasks&) = delete;

  // Any thread.
  void Post(std::function<void()> task) {
    {
      const std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    PostMessageW(hwnd_, kRun, 0, 0);
  }

 private:
  static constexpr wchar_t kClass[] = L"PelmoraTestTasks";
  static constexpr UINT kRun = WM_APP + 20;

  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<PostedTasks*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (message != kRun || !self) return DefWindowProcW(hwnd, message, wParam, lParam);
    std::function<void()> task;
    {
      const std::lock_guard lock(self->mutex_);
      if (self->tasks_.empty()) return 0;
      task = std::move(self->tasks_.front());
      self->tasks_.pop_front();
    }
    task();
    return 0;
  }

  HWND hwnd_ = nullptr;
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;  // mutex_
};

// A mailbox whose walk does not end keeps its row waiting; the window handles the messages that
// another thread posts meanwhile, and the menu commands and the close box work there as in any
// scan that pumps.
class Win32HeldRowTest : public Win32MainTest {
 protected:
  Win32HeldRowTest() : Win32MainTest(test::kHeldRowBoxes) {}
};

TEST_F(Win32HeldRowTest, TheWindowAnswersWhileARowWaitsAndRefreshOpenFolderAndCloseRunThere) {
  auto command = [this](tk::Event event) {
    SendMessageW(form().Handle(), WM_COMMAND, CommandId(event), 0);
  };
  struct Case {
    const char* what;
    std::function<void()> command;  // handled while the row waits
    test::HeldUntil until;
    const char* opens;  // the folder the shell is asked for, or null
    bool closes;
  } cases[] = {
      {"messages only", nullptr, test::HeldUntil::kCommand, nullptr, false},
      {"Refresh", [&] { command(tk::Event::kRefresh1Click); }, test::HeldUntil::kCommand, nullptr,
       false},
      {"Open Folder on a row already made",
       [&] {
         form().ListView1().Select(1);
         command(tk::Event::kOpenFolder1Click);
       },
       test::HeldUntil::kCommand, "Box1", false},
      {"the close box", [&] { SendMessageW(form().Handle(), WM_CLOSE, 0, 0); },
       test::HeldUntil::kStopped, nullptr, true},
  };
  PostedTasks tasks;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(settings);
    shell.opened.clear();
    auto fs = std::make_shared<HeldFileSystem>();
    test::HeldWalks held(data.dataDir() + test::kHeldFolder);
    test::WhileHeld user(
        held, [&tasks](std::function<void()> task) { tasks.Post(std::move(task)); },
        [&] { return rows().Count() == test::kHeldRow; }, c.command, c.until);
    Start([fs] { return fs; });
    // The timer's tick starts the scan inside the loop.
    if (c.closes) {
      EXPECT_TRUE(RunLoop()) << "the loop ends with the window";
    } else {
      ASSERT_TRUE(Pump([&] { return SizesShown(); }));
    }
    user.Join();
    EXPECT_TRUE(user.Answered());
    if (c.until == test::HeldUntil::kStopped) {
      EXPECT_TRUE(user.Stopped());
    }
    EXPECT_TRUE(held.WaitUntilNoneHeld());
    if (!c.opens) {
      EXPECT_TRUE(shell.opened.empty());
    } else {
      EXPECT_EQ(shell.opened.size(), 1u);
      if (!shell.opened.empty()) {
        EXPECT_EQ(shell.opened[0].first, form().Handle());
        EXPECT_EQ(shell.opened[0].second, data.dataDir() + c.opens);
      }
    }
    if (c.closes) {
      EXPECT_EQ(rows().Count(), test::kHeldRow) << "no row after the close";
      EXPECT_NE(Setting("Window", "Height"), "<missing>");
      EXPECT_EQ(fs->calls, 0) << "no worker starts after the close";
      continue;
    }
    // Every row once, in order; a Refresh's outer scan added none after the inner one.
    ASSERT_EQ(rows().Count(), static_cast<int>(boxes.size()));
    for (int row = 0; row < rows().Count(); ++row)
      EXPECT_EQ(rows().SubItem(row, 0), boxes[static_cast<std::size_t>(row)].folder) << row;
    EXPECT_TRUE(Pump([] { return LiveWorkers() == 0; }));
    EXPECT_EQ(fs->calls, static_cast<int>(boxes.size())) << "one worker a row";
  }
}

}  // namespace
}  // namespace pelmora::win32
