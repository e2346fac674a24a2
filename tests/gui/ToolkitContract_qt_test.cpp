// The toolkit contract against the Qt window (QT_QPA_PLATFORM=offscreen).
#include <QMainWindow>
#include <QTest>
#include <QTreeView>

#include "gui/QtTestApp_qt.h"
#include "gui/ToolkitContract.h"
#include "ui/qt/Application_qt.h"
#include "ui/qt/Frames_qt.h"
#include "ui/qt/MainForm_qt.h"

namespace pelmora::contract {
namespace {

// Makes the QApplication before the toolkit's application, which reads its name.
struct QtStarted {
  QtStarted() { test::QtApp(); }
};

// The private base is constructed before any member, so the QApplication exists by the time app_
// is built; making it a later member would reverse that order.
class QtHarness : QtStarted {
 public:
  std::unique_ptr<tk::MainForm> Create(tk::EventSink& events, const RowModel& rows) {
    return app_.CreateMainForm(events, rows);
  }
  void Settle(tk::MainForm& form) {
    QMainWindow& window = Window(form);
    // A hidden or minimised window is never exposed, so waiting for it would time out and fail the
    // test; some cases settle a form they never show.
    if (window.isVisible() && !window.isMinimized()) {
      EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // Long enough for the list's frame that waits, if any.
    for (int i = 0; i < 3; ++i) {
      QApplication::processEvents();
      // Waiting a frame's length lets a delayed list update come due, and the next round delivers
      // whatever that queued.
      QTest::qWait(qt::kFrameMs);
    }
  }
  void Maximise(tk::MainForm& form) { Window(form).showMaximized(); }
  void Minimise(tk::MainForm& form) { Window(form).showMinimized(); }
  bool Maximised(tk::MainForm& form) { return Window(form).isMaximized(); }
  bool Minimised(tk::MainForm& form) { return Window(form).isMinimized(); }
  // Read from Qt with the frame included, so it can be checked against what the form itself
  // reports.
  Rect Native(tk::MainForm& form) {
    const QRect r = Window(form).frameGeometry();
    return {r.left(), r.top(), r.width(), r.height()};
  }
  void Press(tk::MainForm& form, Key key) {
    QTreeView* list = Window(form).findChild<QTreeView*>("ListView1");
    switch (key) {
      case Key::kReturn:
        return QTest::keyClick(list, Qt::Key_Return);
      case Key::kKeypadEnter:
        // Qt gives the keypad's Enter a key code of its own, distinct from Key_Return.
        return QTest::keyClick(list, Qt::Key_Enter, Qt::KeypadModifier);
      case Key::kF5:
        return QTest::keyClick(list, Qt::Key_F5);
      case Key::kF6:
        return QTest::keyClick(list, Qt::Key_F6);
      case Key::kSpace:
        return QTest::keyClick(list, Qt::Key_Space);
      case Key::kLetterA:
        return QTest::keyClick(list, Qt::Key_A);
    }
  }
  // Reads the view's model, not the RowModel, so a list lagging behind its rows is noticed. With
  // 300 rows shown, row 299 is the last and row 300 gives "<not shown>".
  std::string Cell(tk::MainForm& form, int row, int column) {
    const QAbstractItemModel& model = *Window(form).findChild<QTreeView*>("ListView1")->model();
    if (row >= model.rowCount()) return "<not shown>";
    return model.data(model.index(row, column)).toString().toStdString();
  }

 private:
  static QMainWindow& Window(tk::MainForm& form) {
    // The unchecked cast holds because the forms passed in come from Create above.
    return static_cast<qt::MainForm&>(form).Window();
  }
  qt::Application app_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Qt, ToolkitContract, QtHarness);

}  // namespace
}  // namespace pelmora::contract
