// The report-style list: rows appended in order, never sorted; texts kept per row, shown per
// column.
// clang-format off
#include <windows.h>  // first: the other system headers build on it
// clang-format on
#include <commctrl.h>

#include "platform/win32/Toolkit_win32.h"

namespace pelmora::win32 {

// rows_ is what the text getters read, with or without a window; the control only receives the
// same changes while hwnd_ is set.
void ListView::Clear() {
  rows_.clear();
  if (hwnd_) SendMessageW(hwnd_, LVM_DELETEALLITEMS, 0, 0);
}

void ListView::AppendRow(const std::string& caption) {
  // Cell 0 of a row is its caption, and the sub-items follow from cell 1.
  rows_.push_back({caption});
  if (!hwnd_) return;
  std::wstring text = Wide(caption);
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  // The row is already in rows_, so the third row is inserted at index 2.
  item.iItem = static_cast<int>(rows_.size()) - 1;
  // pszText is a pointer to non-const text, so it points into a local copy that outlives the
  // SendMessageW call.
  item.pszText = text.data();
  SendMessageW(hwnd_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

void ListView::AppendSubItem(int row, const std::string& text) {
  if (!HasRow(row)) return;
  rows_[row].push_back(text);
  SetCell(row, static_cast<int>(rows_[row].size()) - 1, text);
}

int ListView::RowCount() const {
  return static_cast<int>(rows_.size());
}

int ListView::SubItemCount(int row) const {
  // The caption is not counted: a row holding three cells has two sub-items, with the indexes 0
  // and 1, stored in cells 1 and 2.
  return HasRow(row) ? static_cast<int>(rows_[row].size()) - 1 : 0;
}

std::string ListView::Caption(int row) const {
  return HasRow(row) ? rows_[row][0] : std::string();
}

std::string ListView::SubItem(int row, int index) const {
  if (!HasRow(row) || index < 0 || index >= SubItemCount(row)) return {};
  return rows_[row][index + 1];
}

void ListView::SetSubItem(int row, int index, const std::string& text) {
  if (!HasRow(row) || index < 0 || index >= SubItemCount(row)) return;
  rows_[row][index + 1] = text;
  SetCell(row, index + 1, text);
}

void ListView::SetCell(int row, int column, const std::string& text) {
  // A text beyond the last column is not sent to the control but stays in rows_, so SubItem still
  // returns it.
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
  // Paints at once instead of waiting until the message loop gets to WM_PAINT.
  UpdateWindow(hwnd_);
}

int ListView::SelCount() const {
  return hwnd_ ? static_cast<int>(SendMessageW(hwnd_, LVM_GETSELECTEDCOUNT, 0, 0)) : 0;
}

int ListView::Selected() const {
  if (!hwnd_) return -1;
  // The search starts before the first row, so of several selected rows the topmost is returned,
  // and -1 when there is none.
  return static_cast<int>(
      SendMessageW(hwnd_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

void ListView::Select(int row) {
  if (!hwnd_) return;
  LVITEMW item{};
  // stateMask names the bits to change and state holds their new values; with state still 0, both
  // bits are cleared.
  item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  if (!HasRow(row)) {
    // An index outside the rows clears the selection, as item -1 applies the change to every row.
    SendMessageW(hwnd_, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&item));
    return;
  }
  item.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(hwnd_, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  SendMessageW(hwnd_, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
}

int ListView::ColumnCount() const {
  if (!hwnd_) return 0;
  // The columns are counted through the list's header control. The result is 0 without a window or
  // header, which makes the column methods and SetCell do nothing.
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
