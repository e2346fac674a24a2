// The report-style list: rows appended in order, never sorted; texts kept per row, shown per
// column.
// clang-format off
#include <windows.h>  // first: the other system headers build on it
// clang-format on
#include "ui/win32/ListView_win32.h"

#include <commctrl.h>

#include "platform/win32/Wide_win32.h"

namespace pelmora::win32 {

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
  if (!hwnd_) return;
  InvalidateRect(hwnd_, nullptr, TRUE);
  UpdateWindow(hwnd_);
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
