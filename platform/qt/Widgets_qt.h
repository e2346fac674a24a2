// The Qt widgets behind the toolkit layer: drawing and event plumbing only. Main thread only.
#pragma once

#include <QAbstractTableModel>
#include <QMainWindow>
#include <QStatusBar>
#include <QString>
#include <QTreeView>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/Toolkit.h"
#include "ui/Layout.h"

class QAction;
class QMenu;
class QTimer;

namespace pelmora::qt {

// A size given at 96 dpi, in the widget's own pixels. Qt scales by the device pixel ratio itself;
// what is left is a logical density other than 96 (high-density scaling switched off).
int Scaled(const QWidget* widget, int pixels);

// The window owner's rows as Qt's views read them: as many as have been announced to the view,
// column 0 the caption, column k sub-item k - 1.
class ListModel : public QAbstractTableModel {
 public:
  explicit ListModel(const RowModel& rows) : rows_(rows) {}

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // RowView's news, passed on to Qt's views.
  void Reset();
  void Appended(int row);
  void Changed(int row, int column);

 private:
  const RowModel& rows_;
  int shown_ = 0;  // rows announced to the views
};

// ListView1: a report-style list that never sorts and never edits.
class ListWidget : public QTreeView, public tk::ListView {
 public:
  ListWidget(tk::EventSink& events, const RowModel& rows, QMenu& popup, QWidget* parent);

  void RowsCleared() override;
  void RowAppended(int row) override;
  void CellChanged(int row, int column) override;
  void Repaint() override;
  int SelCount() const override;
  int Selected() const override;
  void Select(int row) override;
  int ColumnCount() const override;
  int ColumnWidth(int column) const override;
  void SetColumnWidth(int column, int width) override;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  tk::EventSink& events_;
  QMenu& popup_;
  ListModel model_;
};

// StatusBar1: two lowered panels; the last one reaches the right edge, under the size grip.
class StatusWidget : public QStatusBar, public tk::StatusBar {
 public:
  StatusWidget(tk::EventSink& events, QWidget* parent);

  std::string PanelText(int panel) const override;
  void SetPanelText(int panel, const std::string& text) override;
  int Width() const override;
  int PanelWidth(int panel) const override;
  void SetPanelWidth(int panel, int width) override;
  void Repaint() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  tk::EventSink& events_;
  std::array<QString, 2> texts_;
  std::array<int, 2> widths_;
};

class MainForm;

// The top-level window: every close request goes through the close query.
class MainWindow : public QMainWindow {
 public:
  explicit MainWindow(MainForm& form) : form_(form) {}

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  MainForm& form_;
};

class Action : public tk::MenuItem {
 public:
  explicit Action(QAction* action) : action_(action) {}
  bool Enabled() const override;
  void SetEnabled(bool enabled) override;

 private:
  QAction* action_;
};

// A repeating timer that runs while enabled, as the handler switches it off itself.
class Timer : public tk::Timer {
 public:
  explicit Timer(QTimer* timer) : timer_(timer) {}
  int Interval() const override;
  void SetInterval(int ms) override;
  bool Enabled() const override;
  void SetEnabled(bool enabled) override;

 private:
  QTimer* timer_;
};

class MainForm : public tk::MainForm {
 public:
  MainForm(tk::EventSink& events, const RowModel& rows);
  ~MainForm() override;

  tk::ListView& ListView1() override { return *list_; }
  tk::StatusBar& StatusBar1() override { return *status_; }
  tk::MenuItem& OpenFolder1() override { return *openFolder1_; }
  tk::MenuItem& OpenFolder2() override { return *openFolder2_; }
  tk::Timer& Timer1() override { return *timer_; }

  std::string Caption() const override;
  int Left() const override;
  int Top() const override;
  int Width() const override { return Outer().width(); }
  int Height() const override { return Outer().height(); }
  void SetLeft(int left) override;
  void SetTop(int top) override;
  void SetWidth(int width) override;
  void SetHeight(int height) override;

  void Show() override;
  void Close() override;
  void* NativeHandle() const override;

  QMainWindow& Window() { return *window_; }

  // MainWindow's hooks.
  bool CloseQuery();
  void FrameKnown();

 private:
  void Fill(QMenu& menu, const layout::Menu& entries);
  QRect Outer() const;
  QSize FrameExtra() const;  // outer size less client size, as far as the system has told
  void Resize(int outerWidth, int outerHeight);

  tk::EventSink& events_;
  std::unique_ptr<MainWindow> window_;
  ListWidget* list_ = nullptr;
  StatusWidget* status_ = nullptr;
  std::unique_ptr<Action> openFolder1_, openFolder2_;
  std::unique_ptr<Timer> timer_;
  bool shown_ = false;
  // Until the window is first shown, only a position that was set is a position.
  bool placed_ = false, leftSet_ = false, topSet_ = false;
  // Until the window system has told the frame's size, an outer size set before the first show
  // is applied again once it is known.
  bool frameKnown_ = false;
  int pendingWidth_ = -1, pendingHeight_ = -1;
};

}  // namespace pelmora::qt
