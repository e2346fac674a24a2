// The real Qt window (QT_QPA_PLATFORM=offscreen): its layout, the status panels, the error box, a
// full run on a generated data folder, and the exit with workers still measuring.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFontInfo>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "fixtures/FakeToolkit.h"
#include "fixtures/HeldFileSystem.h"
#include "fixtures/MailData.h"
#include "fixtures/WhileHeld.h"
#include "gui/QtTestApp_qt.h"
#include "ui/Layout.h"
#include "ui/Main.h"
#include "ui/Program.h"
#include "ui/qt/Application_qt.h"
#include "ui/qt/MainForm_qt.h"
#include "workers/HandOver.h"
#include "workers/Sub.h"

namespace pelmora {
namespace {

using testdata::MailBox;
using testdata::MailData;

QApplication& App() {
  return test::QtApp();
}

QString Text(const char* utf8) {
  return QString::fromUtf8(utf8);
}

// As the system delivers one: press, release, then the double-click in place of the second press.
void DoubleClick(QWidget* widget, QPoint at) {
  QTest::mouseClick(widget, Qt::LeftButton, {}, at);
  QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
  QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
}

const std::vector<MailBox> kBoxes = {
    {.folder = "Inbox", .account = "受信箱 <taro@example.jp>", .files = 3},
    {.folder = "Work", .account = "仕事", .files = 5},
};

// A service whose every GetFolder waits until the process ends; counts who asked.
class StuckFileSystem : public IFileSystem3 {
 public:
  std::shared_ptr<IFolder> GetFolder(const std::string&) override {
    ++calls;
    std::unique_lock lock(mutex_);
    never_.wait(lock, [] { return false; });
    return nullptr;
  }
  std::atomic<int> calls{0};

 private:
  std::mutex mutex_;
  std::condition_variable never_;
};

class QtWindowTest : public ::testing::Test {
 protected:
  explicit QtWindowTest(const std::vector<MailBox>& boxes = kBoxes)
      : boxes_(boxes), data_(boxes), settings_(data_.temp() / "pelmora.ini") {
    App();
    registry_.dataDir = data_.dataDir();
    qt::WakeForHandOvers();
  }
  ~QtWindowTest() override {
    main_.reset();
    HandOver::Main().SetWake({});
  }

  void Create(TPelmoraMain::FileSystemFactory factory = CreateFileSystem) {
    main_ = std::make_unique<TPelmoraMain>(app_, shell_, registry_, testdata::Utf8(settings_),
                                           std::move(factory));
  }
  // Shows the window with a settings file whose folder is a plain file, so no save can succeed;
  // returns that file.
  std::filesystem::path ShowWithUnwritableSettings() {
    const auto blocked = data_.temp() / "blocked";
    testdata::WriteBytes(blocked, "");
    settings_ = blocked / "pelmora.ini";
    Create();
    main_->Form().Show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window().isVisible(); }));
    return blocked;
  }
  QMainWindow& window() { return static_cast<qt::MainForm&>(main_->Form()).Window(); }
  QTreeView& list() { return *window().findChild<QTreeView*>("ListView1"); }
  tk::StatusBar& status() { return main_->Form().StatusBar1(); }
  // Every size has landed and the list shows every row (within a frame of the last).
  bool SizesShown() {
    const RowModel& rows = main_->Rows();
    for (int i = 0; i < rows.Count(); ++i)
      if (rows.SubItem(i, kSizeItem).empty()) return false;
    return rows.Count() == static_cast<int>(boxes_.size()) &&
           list().model()->rowCount() == rows.Count();
  }

  // Answers the next error box, keeping what it showed.
  struct Box {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QString title, text;
    bool seen = false;
  };
  void AnswerErrorBox(Box& box) {
    auto* poll = new QTimer(&App());
    QObject::connect(poll, &QTimer::timeout, [poll, &box] {
      auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!shown) return;
      box = {shown->icon(), shown->standardButtons(), shown->windowTitle(), shown->text(), true};
      shown->button(QMessageBox::Ok)->click();
      poll->deleteLater();
    });
    poll->start(10);
  }

  QApplication& qapp_ = App();  // before the toolkit's application, which reads its name
  qt::Application app_;
  fake::Shell shell_;
  fake::Registry registry_;
  const std::vector<MailBox>& boxes_;
  MailData data_;
  std::filesystem::path settings_;
  std::unique_ptr<TPelmoraMain> main_;
};

TEST_F(QtWindowTest, LayoutAsBuilt) {
  Create();
  main_->Form().Show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return window().isVisible(); }));
  QApplication::processEvents();

  EXPECT_EQ(window().windowTitle(), "Pelmora");
  // The program's icon at every size of the theme, each as drawn (a run from the build tree too).
  const QIcon icon = window().windowIcon();
  ASSERT_FALSE(icon.isNull());
  const char* source = std::getenv("PELMORA_SOURCE_DIR");
  ASSERT_NE(source, nullptr) << "PELMORA_SOURCE_DIR names the sources";
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
    const QImage drawn(QString("%1/app/icons/pelmora-%2.png").arg(source).arg(size));
    ASSERT_FALSE(drawn.isNull()) << size;
    EXPECT_EQ(icon.pixmap(QSize(size, size), 1.0)
                  .toImage()
                  .convertToFormat(QImage::Format_ARGB32_Premultiplied),
              drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied))
        << size;
  }
  EXPECT_EQ(window().centralWidget()->width(), qt::Scaled(&window(), 692));
  EXPECT_EQ(window().centralWidget()->height() + window().statusBar()->height(),
            qt::Scaled(&window(), 345));

  struct Column {
    const char* caption;
    int width;
    Qt::Alignment align;
  } columns[] = {
      {"メールボックス", 200, Qt::AlignLeft},  {"フォルダ名", 110, Qt::AlignLeft},
      {"フォルダ数", 100, Qt::AlignRight},     {"ファイル数", 100, Qt::AlignRight},
      {"ファイルサイズ", 150, Qt::AlignRight},
  };
  QTreeView& view = list();
  QAbstractItemModel& model = *view.model();
  ASSERT_EQ(model.columnCount(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(model.headerData(i, Qt::Horizontal).toString(), Text(columns[i].caption)) << i;
    EXPECT_EQ(view.header()->sectionSize(i), qt::Scaled(&view, columns[i].width)) << i;
    const auto align =
        model.headerData(i, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>() &
        Qt::AlignHorizontal_Mask;
    EXPECT_EQ(align, columns[i].align) << i;
  }
  EXPECT_FALSE(view.rootIsDecorated());
  EXPECT_FALSE(view.isSortingEnabled());
  EXPECT_TRUE(view.header()->sectionsClickable());
  EXPECT_FALSE(view.header()->sectionsMovable());
  EXPECT_FALSE(view.header()->stretchLastSection());
  EXPECT_EQ(view.selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(view.selectionMode(), QAbstractItemView::SingleSelection);
  EXPECT_EQ(view.editTriggers(), QAbstractItemView::NoEditTriggers);
  const QPalette& colors = view.palette();
  EXPECT_EQ(colors.color(QPalette::Inactive, QPalette::Highlight),
            colors.color(QPalette::Inactive, QPalette::Base));
  const QFontInfo font(view.font());
  EXPECT_TRUE(font.family() == Text(layout::kFontName) || font.family() == "IPAGothic")
      << font.family().toStdString();
  EXPECT_EQ(font.pixelSize(), qt::Scaled(&view, 16));

  // Menus: every caption with its access key; "-" is a separator.
  std::vector<QString> menus;
  for (QAction* top : window().menuBar()->actions()) {
    menus.push_back(top->text());
    for (QAction* item : top->menu()->actions())
      menus.push_back("  " + (item->isSeparator() ? QString("-") : item->text()));
  }
  const std::vector<QString> expected = {
      Text("ファイル(&F)"),
      Text("  フォルダを開く(&O)"),
      "  -",
      Text("  終了(&X)"),
      Text("表示(&V)"),
      Text("  更新(&R)"),
      Text("ヘルプ(&H)"),
      "  Pelmora v1.30",
  };
  EXPECT_EQ(menus, expected);
  auto* popup = window().findChild<QMenu*>("PopupMenu1");
  ASSERT_EQ(popup->actions().size(), 1);
  EXPECT_EQ(popup->actions()[0]->text(), Text("フォルダを開く(&O)"));
  for (QAction* top : window().menuBar()->actions())
    for (QAction* item : top->menu()->actions()) EXPECT_TRUE(item->shortcut().isEmpty());

  // Panels: 1 is fifty wide at the right end, 0 takes the rest, and follows the window's width.
  EXPECT_EQ(status().PanelWidth(1), qt::Scaled(&window(), 50));
  EXPECT_EQ(status().PanelWidth(0), status().Width() - status().PanelWidth(1));
  const int before = status().PanelWidth(0);
  window().resize(window().width() + 100, window().height());
  QApplication::processEvents();
  EXPECT_EQ(status().PanelWidth(0), before + 100);
  EXPECT_TRUE(window().statusBar()->isSizeGripEnabled());
}

// The offscreen screen's frame is 2 pixels wide: the stored outer size is the frame's, not the
// client area's, and comes back unchanged.
TEST_F(QtWindowTest, StoredOuterRectangleComesBackFrameIncluded) {
  testdata::WriteBytes(settings_,
                       "[Window]\r\nTop=0x40\r\nLeft=100\r\nWidth=$200\r\nHeight=300\r\n");
  Create();
  main_->Form().Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
  QApplication::processEvents();
  EXPECT_EQ(window().frameGeometry(), QRect(100, 64, 512, 300));
  main_->Form().Close();
  ASSERT_FALSE(window().isVisible());
  const auto saved = testdata::ReadBytes(settings_).value_or("");
  for (const char* line : {"Top=64", "Left=100", "Width=512", "Height=300"})
    EXPECT_NE(saved.find(line), std::string::npos) << line;
}

// A window manager keeps a window where it was put only when it was put there (WA_Moved); the
// offscreen screen has none, so the flag is what tells a stored 0,0 from no stored position.
TEST_F(QtWindowTest, AStoredTopLeftCornerIsAppliedAndNoStoredPositionLeavesThePlaceToTheSystem) {
  struct Case {
    const char* settings;
    bool moved;
  } cases[] = {
      {.settings = "[Window]\r\nTop=0\r\nLeft=0\r\n", .moved = true},
      {.settings = "[Window]\r\nWidth=600\r\n", .moved = false},
  };
  for (const Case& c : cases) {
    testdata::WriteBytes(settings_, c.settings);
    Create();
    main_->Form().Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
    EXPECT_EQ(window().testAttribute(Qt::WA_Moved), c.moved) << c.settings;
    if (c.moved) {
      EXPECT_EQ(window().frameGeometry().topLeft(), QPoint(0, 0));
    }
    main_.reset();
  }
}

TEST_F(QtWindowTest, ErrorBoxIsCriticalWithOkAndTheWindowStaysOpenUntilItCanSave) {
  const auto blocked = ShowWithUnwritableSettings();
  ASSERT_TRUE(window().isVisible());

  Box box;
  AnswerErrorBox(box);
  main_->Form().Close();
  ASSERT_TRUE(box.seen);
  EXPECT_EQ(box.icon, QMessageBox::Critical);
  EXPECT_EQ(box.buttons, QMessageBox::Ok);
  EXPECT_EQ(box.title, "Pelmora");
  EXPECT_EQ(box.text.toStdString(), testdata::Utf8(settings_) + " に書き込めません.");
  EXPECT_TRUE(window().isVisible());

  std::filesystem::remove(blocked);
  std::filesystem::create_directory(blocked);
  main_->Form().Close();
  EXPECT_FALSE(window().isVisible());
  EXPECT_TRUE(std::filesystem::exists(settings_));
}

TEST_F(QtWindowTest, ASecondCloseClosesWhenTheSettingsStillCannotBeWritten) {
  const auto blocked = ShowWithUnwritableSettings();
  ASSERT_TRUE(window().isVisible());
  Box first;
  AnswerErrorBox(first);
  main_->Form().Close();
  ASSERT_TRUE(first.seen);
  EXPECT_TRUE(window().isVisible());

  // A second box would hold the close: answered here, and counted.
  int boxes = 0;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&boxes] {
    if (auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      ++boxes;
      shown->button(QMessageBox::Ok)->click();
    }
  });
  answer.start(10);
  main_->Form().Close();
  EXPECT_FALSE(window().isVisible());
  EXPECT_EQ(boxes, 0);
  EXPECT_FALSE(std::filesystem::is_directory(blocked)) << "nothing was saved";
}

TEST_F(QtWindowTest, FullRunListsTheMailboxesTheirSizesAndOpensTheDoubleClickedOne) {
  Create();
  main_->Form().Show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return SizesShown(); }, 30000));
  const RowModel& rows = main_->Rows();
  tk::ListView& shown = main_->Form().ListView1();
  QTreeView& view = list();
  for (int i = 0; i < 2; ++i) {
    // What the list shows is what the rows hold, column k showing sub-item k - 1.
    for (int column = 0; column < 5; ++column) {
      const std::string cell =
          view.model()->data(view.model()->index(i, column)).toString().toStdString();
      EXPECT_EQ(cell, column == 0 ? rows.Caption(i) : rows.SubItem(i, column - 1)) << column;
    }
    EXPECT_EQ(rows.Caption(i), kBoxes[i].account);
    EXPECT_EQ(rows.SubItem(i, 0), kBoxes[i].folder);
    std::string digits;
    for (char c : rows.SubItem(i, kSizeItem))
      if (c >= '0' && c <= '9') digits += c;
    EXPECT_EQ(digits, std::to_string(data_.Size(kBoxes[i])));
  }
  EXPECT_FALSE(main_->Form().Timer1().Enabled());

  const QRect second = view.visualRect(view.model()->index(1, 1));
  DoubleClick(view.viewport(), second.center());
  ASSERT_EQ(shell_.opened.size(), 1u);
  EXPECT_EQ(shell_.opened[0].second, data_.dataDir() + "Work");
  EXPECT_EQ(shell_.opened[0].first, main_->Form().NativeHandle());

  // Below the rows: the click takes the selection away and the double-click opens nothing.
  const QPoint blank(5, view.viewport()->height() - 5);
  DoubleClick(view.viewport(), blank);
  EXPECT_EQ(shell_.opened.size(), 1u);
  EXPECT_EQ(shown.SelCount(), 0);

  // Enter on a selected row opens it as the double-click does; without a selection, nothing.
  QTest::keyClick(&view, Qt::Key_Return);
  EXPECT_EQ(shell_.opened.size(), 1u);
  shown.Select(0);
  QTest::keyClick(&view, Qt::Key_Return);
  ASSERT_EQ(shell_.opened.size(), 2u);
  EXPECT_EQ(shell_.opened[1].second, data_.dataDir() + "Inbox");
  // F5 refreshes: the list is emptied and built again.
  QTest::keyClick(&view, Qt::Key_F5);
  EXPECT_EQ(shown.SelCount(), 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return SizesShown(); }, 30000));

  // The menus recompute their open-folder item as they open.
  auto* file = window().findChild<QMenu*>("File1");
  file->popup(window().mapToGlobal(QPoint(0, 0)));
  EXPECT_FALSE(file->actions()[0]->isEnabled());
  file->hide();
  shown.Select(0);
  auto* popup = window().findChild<QMenu*>("PopupMenu1");
  QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(), view.mapToGlobal(QPoint()));
  QApplication::sendEvent(&view, &key);
  EXPECT_TRUE(popup->isVisible());
  EXPECT_TRUE(popup->actions()[0]->isEnabled());
  popup->hide();
}

// A mailbox whose walk does not end keeps its row waiting; the window handles its events
// meanwhile (calls queued from another thread, as the system's events arrive), and the keys and
// the close box work there as in any scan that pumps.
class QtHeldRowTest : public QtWindowTest {
 protected:
  QtHeldRowTest() : QtWindowTest(test::kHeldRowBoxes) {}
};

TEST_F(QtHeldRowTest, TheWindowAnswersWhileARowWaitsAndRefreshOpenFolderAndCloseRunThere) {
  std::vector<std::string> folders;
  for (const MailBox& box : test::kHeldRowBoxes) folders.push_back(box.folder);
  struct Case {
    const char* what;
    std::function<void()> command;  // handled while the row waits
    test::HeldUntil until;
    const char* opens;  // the folder the shell is asked for, or null
    bool closes;
  } cases[] = {
      {"events only", nullptr, test::HeldUntil::kCommand, nullptr, false},
      {"F5", [&] { QTest::keyClick(&list(), Qt::Key_F5); }, test::HeldUntil::kCommand, nullptr,
       false},
      {"Enter on a row already made",
       [&] {
         // The list shows what was made before the wait: its last frame came meanwhile.
         EXPECT_EQ(list().model()->rowCount(), test::kHeldRow);
         main_->Form().ListView1().Select(1);
         QTest::keyClick(&list(), Qt::Key_Return);
       },
       test::HeldUntil::kCommand, "Box1", false},
      {"the close box", [&] { window().close(); }, test::HeldUntil::kStopped, nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(settings_);
    shell_.opened.clear();
    auto fs = std::make_shared<testdata::HeldFileSystem>();
    test::HeldWalks held(data_.dataDir() + test::kHeldFolder);
    test::WhileHeld user(
        held,
        [](std::function<void()> task) {
          QMetaObject::invokeMethod(
              &App(), [task = std::move(task)] { task(); }, Qt::QueuedConnection);
        },
        [&] { return main_->Rows().Count() == test::kHeldRow; }, c.command, c.until);
    Create([fs] { return fs; });
    main_->Form().Show();
    // The timer's tick starts the scan inside the loop.
    if (c.closes) {
      QTimer giveUp;
      giveUp.setSingleShot(true);
      QObject::connect(&giveUp, &QTimer::timeout, [] { QApplication::quit(); });
      giveUp.start(20000);
      QApplication::exec();
      EXPECT_TRUE(giveUp.isActive()) << "the loop ended with the window";
    } else {
      ASSERT_TRUE(QTest::qWaitFor([&] { return SizesShown(); }, 30000));
    }
    user.Join();
    EXPECT_TRUE(user.Answered());
    if (c.until == test::HeldUntil::kStopped) {
      EXPECT_TRUE(user.Stopped());
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return held.Holding() == 0; }, 10000));
    if (!c.opens) {
      EXPECT_TRUE(shell_.opened.empty());
    } else {
      EXPECT_EQ(shell_.opened.size(), 1u);
      if (!shell_.opened.empty()) {
        EXPECT_EQ(shell_.opened[0].first, main_->Form().NativeHandle());
        EXPECT_EQ(shell_.opened[0].second, data_.dataDir() + c.opens);
      }
    }
    const RowModel& rows = main_->Rows();
    if (c.closes) {
      EXPECT_FALSE(window().isVisible());
      EXPECT_EQ(rows.Count(), test::kHeldRow) << "no row after the close";
      EXPECT_NE(testdata::ReadBytes(settings_).value_or("").find("Height="), std::string::npos);
      EXPECT_EQ(fs->calls, 0) << "no worker starts after the close";
      continue;
    }
    // Every row once, in order; a Refresh's outer scan added none after the inner one.
    ASSERT_EQ(rows.Count(), static_cast<int>(folders.size()));
    for (int i = 0; i < rows.Count(); ++i) EXPECT_EQ(rows.SubItem(i, 0), folders[i]) << i;
    EXPECT_TRUE(QTest::qWaitFor([] { return LiveWorkers() == 0; }, 30000));
    EXPECT_EQ(fs->calls, static_cast<int>(folders.size())) << "one worker a row";
  }
}

TEST_F(QtWindowTest, ClosingWithWorkersStillMeasuringExitsAtOnceWithZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        auto fs = std::make_shared<StuckFileSystem>();
        auto* poll = new QTimer(&App());
        QObject::connect(poll, &QTimer::timeout, [fs] {
          if (fs->calls < static_cast<int>(kBoxes.size())) return;
          for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == "PelmoraMain") top->close();
        });
        poll->start(10);
        qt::Exit(
            RunProgram(app_, shell_, registry_, testdata::Utf8(settings_), [fs] { return fs; }));
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace pelmora
