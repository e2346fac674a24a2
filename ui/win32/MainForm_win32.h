// The main window with its controls; window messages become the toolkit's events.
#pragma once

#include <windows.h>

#include <string>

#include "scan/RowModel.h"
#include "ui/Toolkit.h"
#include "ui/win32/Application_win32.h"
#include "ui/win32/ListView_win32.h"
#include "ui/win32/Menus_win32.h"
#include "ui/win32/StatusBar_win32.h"
#include "ui/win32/Timer_win32.h"

namespace pelmora::win32 {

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
  // The icons the window shows, at its density: large (Alt+Tab) and small (title bar, taskbar).
  HICON Icon(bool small) const { return small ? smallIcon_ : largeIcon_; }

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void Fire(tk::Event event);
  void OnContextMenu(LPARAM position);
  void OnKey(WORD key);
  void OnDestroyed();
  void CreateControls();
  void SetFonts();
  void SetIcons();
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
  HICON largeIcon_ = nullptr;  // owned; the window's own, replaced when the density changes
  HICON smallIcon_ = nullptr;
  // Starts at 96, the density of 100% scaling. StatusBar::ScalePanels takes a ratio of densities:
  // 144 to 96 turns a width of 100 into 150.
  int dpi_ = USER_DEFAULT_SCREEN_DPI;
  int barMinHeight_ = 0;
  bool shown_ = false;
  bool live_ = false;  // events go to the sink: from the first show until the window is destroyed
  SIZE reportedBar_{0, 0};
};

}  // namespace pelmora::win32
