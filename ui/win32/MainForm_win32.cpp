// The main window: its controls built from the layout, their geometry at the display's density,
// and the translation of window messages into the toolkit's events.
// clang-format off
#include <windows.h>  // first: the other system headers build on it
// clang-format on
#include "ui/win32/MainForm_win32.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>

#include "platform/Errors.h"
#include "platform/win32/Wide_win32.h"
#include "ui/Commands.h"
#include "ui/Layout.h"
#include "ui/win32/Dpi_win32.h"

namespace pelmora::win32 {
namespace {

constexpr wchar_t kClass[] = L"PelmoraMain";
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;
constexpr DWORD kExStyle = 0;
constexpr int kListId = 1;
constexpr int kStatusId = 2;

void RegisterClassOnce(HINSTANCE instance, WNDPROC proc) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kClass;
  wc.hIcon =
      static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                    GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
  wc.hIconSm = static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON,
                                             GetSystemMetrics(SM_CXSMICON),
                                             GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
  if (!wc.hIcon) wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  RegisterClassExW(&wc);  // fails harmlessly when an earlier form registered it
}

// Workspace coordinates (a minimised window's normal placement) are relative to the work area.
POINT WorkAreaOffset(const RECT& r) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST), &info)) return {0, 0};
  return {info.rcWork.left - info.rcMonitor.left, info.rcWork.top - info.rcMonitor.top};
}

// A key of the command table as the system names it.
WORD VirtualKey(layout::Key key) {
  switch (key) {
    case layout::Key::kEnter:
      return VK_RETURN;
    case layout::Key::kF5:
      return VK_F5;
  }
  return 0;
}

}  // namespace

MainForm::MainForm(Application& app, tk::EventSink& events, const RowModel& rows)
    : app_(app),
      events_(events),
      menus_(CreateMenus()),
      list_(rows),
      openFolder1_(menus_.file, CommandId(tk::Event::kOpenFolder1Click)),
      openFolder2_(menus_.popup, CommandId(tk::Event::kOpenFolder2Click)) {
  RegisterClassOnce(app_.Instance(), WindowProc);
  // Hidden, where the system places new windows; sized to the layout once its density is known.
  const int guess = dpi::ForWindow(nullptr);
  const SIZE outer =
      dpi::OuterSize(dpi::Scale(layout::kClientWidth, guess),
                     dpi::Scale(layout::kClientHeight, guess), kStyle, kExStyle, true, guess);
  CreateWindowExW(kExStyle, kClass, Wide(layout::kCaption).c_str(), kStyle, CW_USEDEFAULT,
                  CW_USEDEFAULT, outer.cx, outer.cy, nullptr, menus_.bar, app_.Instance(), this);
  if (!hwnd_) {
    DestroyMenu(menus_.bar);
    DestroyMenu(menus_.popup);
    throw Error("ウィンドウを作成できません");
  }
  dpi_ = dpi::ForWindow(hwnd_);
  timer_.Attach(hwnd_);
  CreateControls();
  SetIcons();
  SetFonts();
  FitClientArea();
  LayOut();
}

MainForm::~MainForm() {
  live_ = false;
  if (hwnd_) DestroyWindow(hwnd_);  // with it the menu bar and its drop-downs
  DestroyMenu(menus_.popup);
  if (font_) DeleteObject(font_);
  if (statusFont_) DeleteObject(statusFont_);
  if (largeIcon_) DestroyIcon(largeIcon_);
  if (smallIcon_) DestroyIcon(smallIcon_);
  if (app_.main_ == this) app_.main_ = nullptr;
}

void MainForm::CreateControls() {
  const HINSTANCE instance = app_.Instance();
  const HWND list = CreateWindowExW(
      WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
      WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS | LVS_REPORT | LVS_SINGLESEL, 0, 0, 0, 0,
      hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)), instance, nullptr);
  SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  for (size_t i = 0; i < layout::kColumns.size(); ++i) {
    const auto& c = layout::kColumns[i];
    std::wstring caption = Wide(c.caption);
    LVCOLUMNW column{};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.fmt = c.align == layout::Align::kRight ? LVCFMT_RIGHT : LVCFMT_LEFT;
    column.cx = dpi::Scale(c.width, dpi_);
    column.pszText = caption.data();
    column.iSubItem = static_cast<int>(i);
    SendMessageW(list, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
  }
  list_.Attach(list);

  const HWND status = CreateWindowExW(
      0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0, hwnd_,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(kStatusId)), instance, nullptr);
  status_.Attach(status);
  status_.ScalePanels(dpi_, USER_DEFAULT_SCREEN_DPI);
}

// The program's icons drawn for the window's density, not the class's scaled from the screen's:
// the 32-bit entries with their alpha stay sharp at 150 % and on a second monitor.
void MainForm::SetIcons() {
  for (const bool small : {false, true}) {
    HICON& kept = small ? smallIcon_ : largeIcon_;
    const HICON icon = dpi::LoadWindowIcon(app_.Instance(), small, dpi_);
    if (!icon) continue;  // the class's icon stays
    SendMessageW(hwnd_, WM_SETICON, small ? ICON_SMALL : ICON_BIG, reinterpret_cast<LPARAM>(icon));
    if (kept) DestroyIcon(kept);
    kept = icon;
  }
}

// The window font on the list (its header follows), the system's status font on the bar, both at
// the window's density; the bar is at least the layout's height.
void MainForm::SetFonts() {
  const HFONT font = dpi::CreateWindowFont(dpi_);
  const HFONT statusFont = dpi::CreateStatusFont(dpi_);
  SendMessageW(list_.Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  if (statusFont) {
    SendMessageW(status_.Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(statusFont), TRUE);
  }
  if (font_) DeleteObject(font_);
  if (statusFont_ && statusFont) DeleteObject(statusFont_);
  font_ = font;
  if (statusFont) statusFont_ = statusFont;
  barMinHeight_ = dpi::Scale(layout::kStatusBarHeight, dpi_);
  SendMessageW(status_.Handle(), SB_SETMINHEIGHT, static_cast<WPARAM>(barMinHeight_), 0);
}

// The layout's client size at the window's density, below the menu bar however many lines the
// menu bar takes.
void MainForm::FitClientArea() {
  const int width = dpi::Scale(layout::kClientWidth, dpi_);
  const int height = dpi::Scale(layout::kClientHeight, dpi_);
  SIZE outer = dpi::OuterSize(width, height, kStyle, kExStyle, true, dpi_);
  SetWindowPos(hwnd_, nullptr, 0, 0, outer.cx, outer.cy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT client{};
  GetClientRect(hwnd_, &client);
  if (client.right == width && client.bottom == height) return;
  outer.cx += width - client.right;
  outer.cy += height - client.bottom;
  SetWindowPos(hwnd_, nullptr, 0, 0, outer.cx, outer.cy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The status bar along the bottom edge at its own height, the list over the rest.
void MainForm::LayOut() {
  if (!hwnd_) return;
  RECT client{};
  GetClientRect(hwnd_, &client);
  SendMessageW(status_.Handle(), WM_SIZE, 0, 0);
  RECT bar{};
  GetWindowRect(status_.Handle(), &bar);
  // The bar's minimum leaves out its borders, whose size differs between systems: it is at least
  // the layout's height, measured.
  if (const int missing = dpi::Scale(layout::kStatusBarHeight, dpi_) - (bar.bottom - bar.top);
      missing > 0) {
    barMinHeight_ += missing;
    SendMessageW(status_.Handle(), SB_SETMINHEIGHT, static_cast<WPARAM>(barMinHeight_), 0);
    SendMessageW(status_.Handle(), WM_SIZE, 0, 0);
    GetWindowRect(status_.Handle(), &bar);
  }
  MoveWindow(list_.Handle(), 0, 0, client.right,
             std::max(0, static_cast<int>(client.bottom - (bar.bottom - bar.top))), TRUE);
  NotifyBarSize();
}

void MainForm::NotifyBarSize() {
  if (!live_ || !hwnd_) return;
  RECT bar{};
  GetWindowRect(status_.Handle(), &bar);
  const SIZE size{bar.right - bar.left, bar.bottom - bar.top};
  if (size.cx == reportedBar_.cx && size.cy == reportedBar_.cy) return;
  reportedBar_ = size;
  Fire(tk::Event::kStatusBar1Resize);
}

void MainForm::ChangeDpi(int newDpi, const RECT& suggested) {
  const int old = dpi_;
  if (newDpi <= 0 || newDpi == old) return;
  dpi_ = newDpi;
  SetIcons();
  SetFonts();
  for (int i = 0; i < list_.ColumnCount(); ++i) {
    list_.SetColumnWidth(i, MulDiv(list_.ColumnWidth(i), newDpi, old));
  }
  status_.ScalePanels(newDpi, old);
  SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  LayOut();  // also when the suggested rectangle is the current one
}

void MainForm::Fire(tk::Event event) {
  if (live_ && hwnd_) events_.Fire(event);
}

LRESULT CALLBACK MainForm::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* form =
        static_cast<MainForm*>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
    form->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
  }
  auto* form = reinterpret_cast<MainForm*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!form) return DefWindowProcW(hwnd, message, wParam, lParam);
  LRESULT result = 0;
  form->app_.Guard([&] { result = form->OnMessage(hwnd, message, wParam, lParam); });
  return result;
}

LRESULT MainForm::OnMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      if (wParam != SIZE_MINIMIZED) LayOut();
      return 0;
    case WM_SETFOCUS:
      SetFocus(list_.Handle());  // the list is the one control that takes the focus
      return 0;
    case WM_INITMENUPOPUP:
      for (const auto& [menu, opening] : menus_.opening) {
        if (menu == reinterpret_cast<HMENU>(wParam) && opening != tk::Event::kNone) Fire(opening);
      }
      return 0;
    case WM_COMMAND:
      if (lParam == 0 && HIWORD(wParam) == 0) {
        if (const tk::Event event = CommandEvent(LOWORD(wParam)); event != tk::Event::kNone) {
          Fire(event);
        }
        return 0;
      }
      break;
    case WM_CONTEXTMENU: {
      const auto from = reinterpret_cast<HWND>(wParam);
      if (from != list_.Handle() && GetParent(from) != list_.Handle()) break;
      OnContextMenu(lParam);
      return 0;
    }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header->hwndFrom == list_.Handle() && header->code == static_cast<UINT>(NM_DBLCLK)) {
        Fire(tk::Event::kListView1DblClick);
      } else if (header->hwndFrom == list_.Handle() &&
                 header->code == static_cast<UINT>(LVN_KEYDOWN)) {
        OnKey(reinterpret_cast<const NMLVKEYDOWN*>(lParam)->wVKey);
      }
      return 0;  // a header click does nothing: the list is never sorted
    }
    case WM_TIMER:
      if (wParam == Timer::kId) {
        Fire(tk::Event::kTimer1Timer);
        return 0;
      }
      break;
    case WM_CLOSE:
      Close();
      return 0;
    case WM_QUERYENDSESSION:
      return !live_ || events_.CloseQuery();
    case WM_ENDSESSION:
      if (wParam) PostQuitMessage(0);
      return 0;
    case WM_DPICHANGED:
      ChangeDpi(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
      return 0;
    case WM_SETTINGCHANGE:
      if (wParam == SPI_SETNONCLIENTMETRICS) {
        SetFonts();
        LayOut();
      }
      break;
    case WM_NCDESTROY:
      OnDestroyed();
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// A right click opens the menu at the pointer; the keyboard's context-menu key at the list's
// client top-left corner.
void MainForm::OnContextMenu(LPARAM position) {
  POINT at{GET_X_LPARAM(position), GET_Y_LPARAM(position)};
  if (at.x == -1 && at.y == -1) {
    at = {0, 0};
    ClientToScreen(list_.Handle(), &at);
  }
  Fire(layout::kPopupMenu.opening);
  if (!hwnd_) return;
  TrackPopupMenuEx(menus_.popup, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, at.x, at.y, hwnd_,
                   nullptr);
}

// The keys of the command table; the list, which always has the focus, reports them.
void MainForm::OnKey(WORD key) {
  for (const layout::KeyEntry& entry : layout::kKeys) {
    if (key == VirtualKey(entry.key)) Fire(entry.event);
  }
}

void MainForm::OnDestroyed() {
  live_ = false;
  hwnd_ = nullptr;
  list_.Attach(nullptr);
  status_.Attach(nullptr);
  timer_.Attach(nullptr);
  menus_.bar = menus_.file = nullptr;  // destroyed with the window
  menus_.opening.clear();
}

void MainForm::Show() {
  if (!hwnd_) return;
  if (shown_) {
    ShowWindow(hwnd_, SW_SHOW);
    return;
  }
  shown_ = true;
  live_ = true;
  NotifyBarSize();
  Fire(tk::Event::kFormShow);
  if (!hwnd_) return;
  ShowWindow(hwnd_, app_.main_ == this ? app_.ShowCommand() : SW_SHOWNORMAL);
  UpdateWindow(hwnd_);
}

void MainForm::Close() {
  if (!hwnd_ || !events_.CloseQuery() || !hwnd_) return;
  const bool main = app_.main_ == this;
  DestroyWindow(hwnd_);
  if (main) PostQuitMessage(0);
}

std::string MainForm::Caption() const {
  if (!hwnd_) return {};
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(hwnd_)) + 1, L'\0');
  text.resize(
      static_cast<size_t>(GetWindowTextW(hwnd_, text.data(), static_cast<int>(text.size()))));
  return Narrow(text);
}

RECT MainForm::OuterRect() const {
  RECT r{};
  if (!hwnd_) return r;
  if (!IsIconic(hwnd_)) {
    GetWindowRect(hwnd_, &r);  // maximised: the maximised rectangle
    return r;
  }
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  GetWindowPlacement(hwnd_, &placement);
  r = placement.rcNormalPosition;
  const POINT offset = WorkAreaOffset(r);
  OffsetRect(&r, offset.x, offset.y);
  return r;
}

int MainForm::Width() const {
  const RECT r = OuterRect();
  return r.right - r.left;
}

int MainForm::Height() const {
  const RECT r = OuterRect();
  return r.bottom - r.top;
}

void MainForm::SetLeft(int left) {
  const RECT r = OuterRect();
  MoveOuter(left, r.top, 0, 0, SWP_NOSIZE);
}

void MainForm::SetTop(int top) {
  const RECT r = OuterRect();
  MoveOuter(r.left, top, 0, 0, SWP_NOSIZE);
}

void MainForm::SetWidth(int width) {
  const RECT r = OuterRect();
  MoveOuter(0, 0, width, r.bottom - r.top, SWP_NOMOVE);
}

void MainForm::SetHeight(int height) {
  const RECT r = OuterRect();
  MoveOuter(0, 0, r.right - r.left, height, SWP_NOMOVE);
}

// A minimised window keeps its place: the change goes to the normal placement it returns to.
void MainForm::MoveOuter(int left, int top, int width, int height, UINT flags) {
  if (!hwnd_) return;
  if (!IsIconic(hwnd_)) {
    SetWindowPos(hwnd_, nullptr, left, top, width, height, flags | SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  GetWindowPlacement(hwnd_, &placement);
  RECT& normal = placement.rcNormalPosition;
  const POINT offset = WorkAreaOffset(normal);
  if (!(flags & SWP_NOMOVE)) {
    OffsetRect(&normal, left - offset.x - normal.left, top - offset.y - normal.top);
  }
  if (!(flags & SWP_NOSIZE)) {
    normal.right = normal.left + width;
    normal.bottom = normal.top + height;
  }
  placement.flags = 0;
  SetWindowPlacement(hwnd_, &placement);
}

}  // namespace pelmora::win32
