// The raw Win32 back end of the toolkit layer: common controls v6, no framework.
//
// One Application per process owns a message-only window that the hand-over wakes (a worker posts
// to it; its handler serves the waiting requests), so hand-overs are served in the idle loop and in
// every message pump, modal ones included. The first MainForm created is the main window: closing
// it posts the quit message that ends Run(). Everything here runs on the main thread, except the
// wake. The start and the end of the run are the core's (ui/Program.h).
#pragma once

#include <windows.h>

#include <array>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Toolkit.h"
#include "ui/Layout.h"

namespace pelmora::win32 {

std::wstring Wide(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

// A function of an already loaded system module, looked up by name; nullptr when it has none.
template <class F>
F SystemProc(const wchar_t* module, const char* name) {
  const HMODULE handle = GetModuleHandleW(module);
  if (!handle) return nullptr;
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(handle, name)));
}

// The show command for the starter's request: maximised and minimised-without-activation are
// kept, anything else gives a normal show.
int ShowCommandFor(int requested);

// The command identifier (WM_COMMAND's low word) of a menu entry that fires the event, and back:
// kNone for an identifier that no entry of the command table has or whose entry fires nothing.
UINT CommandId(tk::Event event);
tk::Event CommandEvent(UINT id);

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

// Shows the window owner's rows in the control: the control holds the texts that have a column,
// the model all of them.
class ListView final : public tk::ListView {
 public:
  explicit ListView(const RowModel& rows) : rows_(rows) {}
  void Attach(HWND hwnd) { hwnd_ = hwnd; }
  HWND Handle() const { return hwnd_; }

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

 private:
  int Shown() const;
  void SetCell(int row, int column, const std::string& text);

  const RowModel& rows_;
  HWND hwnd_ = nullptr;
};

class StatusBar final : public tk::StatusBar {
 public:
  void Attach(HWND hwnd) { hwnd_ = hwnd; }
  HWND Handle() const { return hwnd_; }
  // Multiplies the panel widths by num / den (a change of display density).
  void ScalePanels(int num, int den);

  std::string PanelText(int panel) const override;
  void SetPanelText(int panel, const std::string& text) override;
  int Width() const override;
  int PanelWidth(int panel) const override;
  void SetPanelWidth(int panel, int width) override;
  void Repaint() override;

 private:
  void ApplyParts();

  HWND hwnd_ = nullptr;
  std::array<int, layout::kPanelWidths.size()> widths_ = layout::kPanelWidths;
};

class MenuItem final : public tk::MenuItem {
 public:
  MenuItem(HMENU menu, UINT id) : menu_(menu), id_(id) {}
  bool Enabled() const override;
  void SetEnabled(bool enabled) override;

 private:
  HMENU menu_;
  UINT id_;
};

class Timer final : public tk::Timer {
 public:
  static constexpr UINT_PTR kId = 1;
  void Attach(HWND owner) { owner_ = owner; }
  int Interval() const override { return interval_; }
  void SetInterval(int ms) override;
  bool Enabled() const override { return enabled_; }
  void SetEnabled(bool enabled) override;

 private:
  void Update();

  HWND owner_ = nullptr;
  int interval_ = layout::kTimerDefaultInterval;
  bool enabled_ = false;
};

// The menus built from the layout: the menu bar with its drop-downs and the context menu.
struct Menus {
  HMENU bar = nullptr;
  HMENU file = nullptr;  // the drop-down that holds OpenFolder1
  HMENU popup = nullptr;
  std::vector<std::pair<HMENU, tk::Event>> opening;  // each drop-down and what its opening fires
};
Menus CreateMenus();

class MainForm final : public tk::MainForm {
 public:
  MainForm(Application& app, tk::EventSink& events, const RowModel& rows);
  ~MainForm() override;
  MainForm(const MainForm&) = delete;
  MainForm& operator=(const MainForm&) = delete;

  tk::ListView& ListView1() override { return list_; }
  tk::StatusBar& StatusBar1() override { return status_; }
  tk::MenuItem& OpenFolder1() override { return openFolder1_; }
  tk::MenuItem& OpenFolder2() override { return openFolder2_; }
  tk::Timer& Timer1() override { return timer_; }

  std::string Caption() const override;
  int Left() const override { return OuterRect().left; }
  int Top() const override { return OuterRect().top; }
  int Width() const override;
  int Height() const override;
  void SetLeft(int left) override;
  void SetTop(int top) override;
  void SetWidth(int width) override;
  void SetHeight(int height) override;
  void Show() override;
  void Close() override;
  void* NativeHandle() const override { return hwnd_; }

  // For tests and the entry: the native pieces.
  HWND Handle() const { return hwnd_; }
  HWND ListHandle() const { return list_.Handle(); }
  HWND StatusHandle() const { return status_.Handle(); }
  HMENU FileMenu() const { return menus_.file; }
  HMENU PopupMenu() const { return menus_.popup; }
  HFONT WindowFont() const { return font_; }
  HFONT StatusFont() const { return statusFont_; }
  int Dpi() const { return dpi_; }

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void Fire(tk::Event event);
  void OnContextMenu(LPARAM position);
  void OnDestroyed();
  void CreateControls();
  void SetFonts();
  void FitClientArea();
  void LayOut();
  void NotifyBarSize();
  void ChangeDpi(int dpi, const RECT& suggested);
  RECT OuterRect() const;
  void MoveOuter(int left, int top, int width, int height, UINT flags);

  Application& app_;
  tk::EventSink& events_;
  HWND hwnd_ = nullptr;
  Menus menus_;
  ListView list_;
  StatusBar status_;
  MenuItem openFolder1_;
  MenuItem openFolder2_;
  Timer timer_;
  HFONT font_ = nullptr;
  HFONT statusFont_ = nullptr;
  int dpi_ = USER_DEFAULT_SCREEN_DPI;
  int barMinHeight_ = 0;
  bool shown_ = false;
  bool live_ = false;  // events go to the sink: from the first show until the window is destroyed
  SIZE reportedBar_{0, 0};
};

// Opens a path with the shell's "open" verb; the result is not looked at.
class Shell final : public tk::Shell {
 public:
  void Open(void* owner, const std::string& path) override;
};

}  // namespace pelmora::win32
