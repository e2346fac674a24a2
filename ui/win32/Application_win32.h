// The raw Win32 back end of the toolkit layer (common controls v6, no framework): the application.
//
// One Application per process owns a message-only window that the hand-over wakes (a worker posts
// to it; its handler serves the waiting requests), so hand-overs are served in the idle loop and in
// every message pump, modal ones included. The first MainForm created is the main window: closing
// it posts the quit message that ends Run(). Everything here runs on the main thread, except the
// wake. The start and the end of the run are the core's (ui/Program.h).
#pragma once

#include <windows.h>

#include <exception>
#include <memory>
#include <string>

#include "ui/Toolkit.h"

namespace pelmora::win32 {

// The show command for the starter's request: maximised and minimised-without-activation are
// kept, anything else gives a normal show.
int ShowCommandFor(int requested);

class MainForm;

class Application final : public tk::Application {
 public:
  explicit Application(HINSTANCE instance);
  ~Application() override;
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  std::unique_ptr<tk::MainForm> CreateMainForm(tk::EventSink& events,
                                               const RowModel& rows) override;
  std::string Title() const override;
  void SetTitle(const std::string& title) override;
  void ProcessMessages() override;
  void WaitMessages() override;
  void ShowError(const std::string& text) override;
  void DisableGhosting() override;

  // How the main window's first show shows it (ShowWindow's command, see ShowCommandFor).
  void SetShowCommand(int show) { showCommand_ = show; }
  int ShowCommand() const { return showCommand_; }
  // Until the quit message, which closing the main window posts.
  void Run() override;
  // True once the quit message has been seen (by Run or by a pump inside a handler).
  bool Terminated() const { return terminated_; }

  HINSTANCE Instance() const { return instance_; }
  HWND MainWindow() const;
  // Runs fn, showing an error that escapes it in the error box. For code called by the system.
  template <class F>
  void Guard(F&& fn) noexcept {
    try {
      fn();
    } catch (const std::exception& e) {
      ShowCaught(e);
    }
  }

 private:
  friend class MainForm;
  void ShowCaught(const std::exception& e) noexcept;
  void Dispatch(MSG& msg);
  static LRESULT CALLBACK WakeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  HINSTANCE instance_;
  HWND wake_ = nullptr;
  std::wstring title_;
  int showCommand_ = SW_SHOWNORMAL;
  bool terminated_ = false;
  MainForm* main_ = nullptr;  // the first form created; cleared when it is destroyed
};

}  // namespace pelmora::win32
