// The main window on a QMainWindow: its controls built from the layout, every close request
// through the close query. Main thread only.
#pragma once

#include <QMainWindow>
#include <memory>
#include <string>

#include "scan/RowModel.h"
#include "ui/Commands.h"
#include "ui/Layout.h"
#include "ui/Toolkit.h"
#include "ui/qt/ListView_qt.h"
#include "ui/qt/Menus_qt.h"
#include "ui/qt/StatusBar_qt.h"
#include "ui/qt/Timer_qt.h"

class QMenu;

namespace pelmora::qt {

// A size given at 96 dpi, in the widget's own pixels. Qt scales by the device pixel ratio itself;
// what is left is a logical density other than 96 (high-density scaling switched off).
int Scaled(const QWidget* widget, int pixels);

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
  ListView* list_ = nullptr;
  StatusBar* status_ = nullptr;
  std::unique_ptr<MenuItem> openFolder1_, openFolder2_;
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
