// How the Qt list paints a scan's burst (QT_QPA_PLATFORM=offscreen): new rows show while it runs,
// frames come no closer than a screen shows them, a change off screen or a repaint with nothing
// new paints nothing, and at the end the screen holds the rows as they stand.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QMainWindow>
#include <QScreen>
#include <QTest>
#include <QTreeView>
#include <memory>
#include <string>

#include "gui/QtTestApp_qt.h"
#include "scan/RowModel.h"
#include "ui/qt/Application_qt.h"
#include "ui/qt/Frames_qt.h"
#include "ui/qt/MainForm_qt.h"

namespace pelmora {
namespace {

class QuietSink : public tk::EventSink {
 public:
  void Fire(tk::Event) override {}
  bool CloseQuery() override { return true; }
};

class PaintCounter : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
  int paints = 0;
};

class ListPaintTest : public ::testing::Test {
 protected:
  ListPaintTest() {
    form_ = app_.CreateMainForm(sink_, rows_);
    rows_.SetView(&list());
    window().show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window()));
    Settle();
    view().viewport()->installEventFilter(&counter_);
  }
  ~ListPaintTest() override { rows_.SetView(nullptr); }

  QMainWindow& window() { return static_cast<qt::MainForm&>(*form_).Window(); }
  QTreeView& view() { return *window().findChild<QTreeView*>("ListView1"); }
  tk::ListView& list() { return form_->ListView1(); }
  int Shown() { return view().model()->rowCount(); }
  // Lets a few frames go by.
  void Settle() {
    for (int i = 0; i < 4; ++i) {
      QTest::qWait(qt::kFrameMs + 4);
      app_.ProcessMessages();
    }
  }
  // A row as a scan makes it, then its repaint and the pump.
  void ScanRow(int i) {
    rows_.Append("user" + std::to_string(i) + "@example.jp");
    for (const std::string& text :
         {"Box" + std::to_string(i), std::string("1"), std::string("3"), std::string()})
      rows_.AppendSubItem(text);
    list().Repaint();
    app_.ProcessMessages();
  }
  void LandSize(int row, const std::string& text) {
    rows_.SetSubItem(row, kSizeItem, text);
    app_.ProcessMessages();
  }
  // The list's pixels as the screen holds them, against the list drawn afresh from the rows.
  QImage OnScreen() {
    QWidget& port = *view().viewport();
    const QPoint at = port.mapTo(&window(), QPoint(0, 0));
    return window()
        .screen()
        ->grabWindow(window().winId(), at.x(), at.y(), port.width(), port.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  }
  QImage Fresh() {
    return view().viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }

  QApplication& qapp_ = test::QtApp();  // before the toolkit's application, which reads its name
  qt::Application app_;
  QuietSink sink_;
  RowModel rows_;  // outlives the form that shows it
  std::unique_ptr<tk::MainForm> form_;
  PaintCounter counter_;
};

TEST_F(ListPaintTest, RowsShowWhileABurstRunsAtMostOneFrameApart) {
  QElapsedTimer clock;
  clock.start();
  int grew = 0;  // times the list caught up with the rows before the burst ended
  int last = 0;
  int rows = 0;
  // Long enough for twenty frames, however fast the rows come.
  constexpr int kBurstMs = 20 * qt::kFrameMs;
  while ((clock.elapsed() < kBurstMs || rows < 50) && rows < 200000) {
    ScanRow(rows++);
    if (Shown() > last) ++grew;
    last = Shown();
  }
  const qint64 elapsed = clock.elapsed();
  EXPECT_GE(grew, 3) << "the list froze until the burst ended";
  // One paint a frame at most (a repaint per row would paint once a row).
  EXPECT_LE(counter_.paints, elapsed / qt::kFrameMs + 2) << rows << " rows in " << elapsed << " ms";
  Settle();
  EXPECT_EQ(Shown(), rows);
  EXPECT_EQ(OnScreen(), Fresh());
}

TEST_F(ListPaintTest, OnlyAChangeOnScreenPaintsAndTheScreenEndsAsTheRowsStand) {
  for (int i = 0; i < 200; ++i) ScanRow(i);
  Settle();
  ASSERT_EQ(Shown(), 200);
  ASSERT_EQ(view().indexAt(QPoint(0, 0)).row(), 0);
  int paints = counter_.paints;

  // Sizes landing below the screen, and repaints with nothing new.
  for (int row = 199; row >= 100; --row) LandSize(row, std::to_string(row) + ",000");
  for (int i = 0; i < 3; ++i) list().Repaint();
  Settle();
  EXPECT_EQ(counter_.paints, paints);

  // A burst of sizes on screen: painted, in few frames, exactly as they stand at the end.
  for (int row = 99; row >= 0; --row) LandSize(row, std::to_string(row) + " bytes");
  Settle();
  EXPECT_GT(counter_.paints, paints);
  EXPECT_EQ(OnScreen(), Fresh());

  // Scrolled to the end, the screen's rows change: the last rows paint, the first no longer do.
  view().scrollToBottom();
  Settle();
  paints = counter_.paints;
  LandSize(0, "off screen now");
  Settle();
  EXPECT_EQ(counter_.paints, paints);
  LandSize(199, "on screen now");
  Settle();
  EXPECT_GT(counter_.paints, paints);
  EXPECT_EQ(OnScreen(), Fresh());
}

}  // namespace
}  // namespace pelmora
