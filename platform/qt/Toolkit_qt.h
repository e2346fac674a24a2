// The Qt 6 Widgets back end of the toolkit layer, and the Linux window program's run.
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>

#include "platform/Registry.h"
#include "platform/Toolkit.h"
#include "ui/Main.h"

namespace pelmora::qt {

// Over the QApplication that the entry made. Main thread only.
class Application : public tk::Application {
 public:
  Application();

  std::unique_ptr<tk::MainForm> CreateMainForm(tk::EventSink& events,
                                               const RowModel& rows) override;
  std::string Title() const override { return title_; }
  void SetTitle(const std::string& title) override { title_ = title; }
  // Every waiting event, then the hand-overs, until neither has anything left.
  void ProcessMessages() override;
  void ShowError(const std::string& text) override;
  void DisableGhosting() override {}  // no window system here stands ghosts in for busy windows

 private:
  std::string title_;
  QPointer<QWidget> window_;  // the error box's owner
};

// Opens a path in the desktop's file browser as a file URL; no shell command line is formed.
class Shell : public tk::Shell {
 public:
  void Open(void* owner, const std::string& path) override;
};

// Before the QApplication exists: under Wayland, prefer X11 (XWayland), where a window may place
// itself, so that the stored position applies; Wayland stays the fallback.
void PreferXcb();

// Lets worker hand-overs wake the Qt loop: a queued call on the main thread serves them.
void WakeForHandOvers();

// The window program after its QApplication exists: the main window, the loop, and the
// hand-over's close. Returns the exit code, 0; running workers are neither stopped nor awaited.
int Run(Registry& registry, const std::string& settingsPath,
        TPelmoraMain::FileSystemFactory createFileSystem, tk::Shell& shell);

// Ends the process after Run, once its QApplication is gone. Workers still measuring are cut off
// at once, as a process exit does elsewhere, so that no static object is destroyed under them.
[[noreturn]] void Exit(int code);

}  // namespace pelmora::qt
