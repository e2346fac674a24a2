// The report-style list: rows appended in order, never sorted; texts kept per row, shown per
// column.
// clang-format off
#include <windows.h>  // first: the other system headers build on it
// clang-format on
#include "ui/win32/ListView_win32.h"

#include <commctrl.h>

#include "platform/win32/Wide_win32.h"

namespace pelmora::win32 {
namespace {

constexpr UINT_PTR kPaceId = 0x5045;  // the subclass and its frame timer on the control
constexpr ULONGLONG kFrameMs = tk::kFrameMs;

}  // namespace

ListView::~ListView() {
  if (hwnd_) {
    if (timer_) KillTimer(hwnd_, kPaceId);
    RemoveWindowSubclass(hwnd_, Paced, kPaceId);
  }
  if (waiting_) DeleteObject(waiting_);
}

void ListView::Attach(HWND hwnd) {
  hwnd_ = hwnd;
  if (!hwnd_) return;
  waiting_ = CreateRectRgn(0, 0, 0, 0);
  // Without the region (out of GDI objects) the control paints as it would, unpaced.
  if (waiting_) SetWindowSubclass(hwnd_, Paced, kPaceId, reinterpret_cast<DWORD_PTR>(this));
}

bool ListView::PaintNow() {
  const ULONGLONG now = GetTickCount64();
  if (lastFrame_ == 0 || now - lastFrame_ >= kFrameMs) {
    lastFrame_ = now;
    return true;
  }
  // Keep what was asked for and take it off the control's update region, so that the message
  // loop does not come back with the same paint at once; the frame's end asks for all of it.
  const HRGN asked = CreateRectRgn(0, 0, 0, 0);
  if (!asked) return true;
  GetUpdateRgn(hwnd_, asked, FALSE);
  CombineRgn(waiting_, waiting_, asked, RGN_OR);
  ValidateRgn(hwnd_, asked);
  DeleteObject(asked);
  if (!timer_)
    timer_ =
        SetTimer(hwnd_, kPaceId, static_cast<UINT>(kFrameMs - (now - lastFrame_)), nullptr) != 0;
  if (!timer_) {  // no timer to wait for: paint now after all
    InvalidateRgn(hwnd_, waiting_, TRUE);
    SetRectRgn(waiting_, 0, 0, 0, 0);
    lastFrame_ = now;
    return true;
  }
  return false;
}

void ListView::FrameDue() {
  KillTimer(hwnd_, kPaceId);
  timer_ = false;
  lastFrame_ = 0;  // the next paint is due
  InvalidateRgn(hwnd_, waiting_, TRUE);
  SetRectRgn(waiting_, 0, 0, 0, 0);
}

LRESULT CALLBACK ListView::Paced(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                 DWORD_PTR data) {
  auto& self = *reinterpret_cast<ListView*>(data);
  switch (message) {
    case WM_PAINT:
      // A paint with a device context of its own (WM_PRINTCLIENT-like) is never held back.
      if (wParam == 0 && !self.PaintNow()) return 0;
      break;
    case WM_TIMER:
      if (wParam != kPaceId) break;
      self.FrameDue();
      return 0;
    case WM_NCDESTROY:
      if (self.timer_) KillTimer(hwnd, kPaceId);
      self.timer_ = false;
      RemoveWindowSubclass(hwnd, Paced, kPaceId);
      self.hwnd_ = nullptr;
      break;
    default:
      break;
  }
  return DefSubclassProc(hwnd, message, wParam, lParam);
}

void ListView::RowsCleared() {
  if (hwnd_) SendMessageW(hwnd_, LVM_DELETEALLITEMS, 0, 0);
}

void ListView::RowAppended(int row) {
  if (!hwnd_) return;
  std::wstring text = Wide(rows_.Caption(row));
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.iItem = row;
  item.pszText = text.data();
  SendMessageW(hwnd_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  for (int index = 0; index < rows_.SubItemCount(row); ++index)
    SetCell(row, ColumnOf(index), rows_.SubItem(row, index));
}

void ListView::CellChanged(int row, int column) {
  if (row < 0 || row >= Shown() || column < 0) return;
  SetCell(row, column, column == 0 ? rows_.Caption(row) : rows_.SubItem(row, column - 1));
}

int ListView::Shown() const {
  return hwnd_ ? static_cast<int>(SendMessageW(hwnd_, LVM_GETITEMCOUNT, 0, 0)) : 0;
}

void ListView::SetCell(int row, int column, const std::string& text) {
  if (!hwnd_ || column >= ColumnCount()) return;
  std::wstring wide = Wide(text);
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = wide.data();
  SendMessageW(hwnd_, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

void ListView::Repaint() {
  // The control has invalidated what its changes show; nothing invalid paints nothing.
  if (hwnd_) UpdateWindow(hwnd_);
}

int ListView::SelCount() const {
  return hwnd_ ? static_cast<int>(SendMessageW(hwnd_, LVM_GETSELECTEDCOUNT, 0, 0)) : 0;
}

int ListView::Selected() const {
  if (!hwnd_) return -1;
  return static_cast<int>(
      SendMessageW(hwnd_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

void ListView::Select(int row) {
  if (!hwnd_) return;
  LVITEMW item{};
  item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  if (row < 0 || row >= Shown()) {
    SendMessageW(hwnd_, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&item));
    return;
  }
  item.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(hwnd_, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  SendMessageW(hwnd_, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
}

int ListView::ColumnCount() const {
  if (!hwnd_) return 0;
  const auto header = reinterpret_cast<HWND>(SendMessageW(hwnd_, LVM_GETHEADER, 0, 0));
  return header ? static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
}

int ListView::ColumnWidth(int column) const {
  if (!hwnd_ || column < 0 || column >= ColumnCount()) return 0;
  return static_cast<int>(SendMessageW(hwnd_, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0));
}

void ListView::SetColumnWidth(int column, int width) {
  if (!hwnd_ || column < 0 || column >= ColumnCount()) return;
  // Negative widths are the control's auto-size requests; a stored width is never one.
  SendMessageW(hwnd_, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column),
               MAKELPARAM(width < 0 ? 0 : width, 0));
}

}  // namespace pelmora::win32
