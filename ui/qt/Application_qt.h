// The Qt 6 Widgets back end of the toolkit layer: the application over the QApplication.
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>

#include "ui/Toolkit.h"

namespace pelmora::qt {

// Over the QApplication that the entry made. Main thread only.
class Application : public tk::Application {
 public:
  // Sets the hand-over's wake for its life.
  Application();
  ~Application() override;
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  std::unique_ptr<tk::MainForm> CreateMainForm(tk::EventSink& events,
                                               const RowModel& rows) override;
  std::string Title() const override { return title_; }
  void SetTitle(const std::string& title) override { title_ = title; }
  // Until the last window has closed.
  void Run() override;
  // Every waiting event, then the hand-overs, until neither has anything left.
  void ProcessMessages() override;
  void WaitMessages() override;
  void ShowError(const std::string& text) override;
  void DisableGhosting() override {}  // no window system here stands ghosts in for busy windows

  // Whether a scan is pumping right now, and whether one ever has (see ExitWhenSized_qt.h).
  bool Pumping() const { return pumping_ > 0; }
  bool Pumped() const { return pumped_; }

 private:
  int pumping_ = 0;
  bool pumped_ = false;
  std::string title_;
  QPointer<QWidget> window_;  // the error box's owner
};

// Before the QApplication exists: under Wayland, prefer X11 (XWayland), where a window may place
// itself, so that the stored position applies; Wayland stays the fallback.
void PreferXcb();

// Lets worker hand-overs wake the Qt loop: a queued call on the main thread serves them.
void WakeForHandOvers();

// Ends the process after the run (ui/Program.h), once its QApplication is gone. Workers still
// measuring are cut off at once, as a process exit does elsewhere, so that no static object is
// destroyed under them.
[[noreturn]] void Exit(int code);

}  // namespace pelmora::qt
