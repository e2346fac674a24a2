// The list's rows: one per mailbox, in Folder.lst order, never sorted. The model owns every text
// and the bounds rules; a window's list only shows it, and the headless census reads it. Rows are
// addressed by their zero-based position. Main thread only.
#pragma once

#include <deque>
#include <string>

#include "scan/Row.h"

namespace pelmora {

// The sub-items of a mailbox row, in order. Column 0 of the list shows the caption (the account
// name), column k sub-item k - 1.
inline constexpr int kFolderNameItem = 0;   // the Folder.lst line, as it stands
inline constexpr int kFolderCountItem = 1;  // count texts, as shown
inline constexpr int kFileCountItem = 2;
inline constexpr int kSizeItem = 3;  // created empty by the scan, filled by the row's worker
inline constexpr int kSubItemCount = 4;

constexpr int ColumnOf(int subItem) {
  return subItem + 1;
}

// A deque, not a vector: no spare capacity and no copy of every row as the list grows.
using Rows = std::deque<Row>;

// Told of every change, after it is made. The view reads the texts from the model.
class RowView {
 public:
  virtual ~RowView() = default;
  virtual void RowsCleared() = 0;
  // A new last row, with whatever cells it already has.
  virtual void RowAppended(int row) = 0;
  // Column 0 is the caption, column k sub-item k - 1 (see ColumnOf).
  virtual void CellChanged(int row, int column) = 0;
};

class RowModel {
 public:
  // The view that shows the rows (it is shown every row at once), or nullptr. Not owned; it must
  // be detached before it goes.
  void SetView(RowView* view);

  void Clear();
  void Append(const std::string& caption);
  // A whole row at once: one block, one word to the view.
  void Append(Row row);
  // Appends to the last row; ignored when there is none.
  void AppendSubItem(const std::string& text);
  // Replaces a cell that exists; false, with nothing changed, for any other.
  bool SetSubItem(int row, int index, const std::string& text);

  int Count() const { return static_cast<int>(rows_.size()); }
  bool Has(int row) const { return row >= 0 && row < Count(); }
  // 0 for a row that does not exist.
  int SubItemCount(int row) const;
  // "" for a row or cell that does not exist.
  std::string Caption(int row) const;
  std::string SubItem(int row, int index) const;
  const Rows& All() const { return rows_; }
  // The rows themselves, leaving the model empty (its view is told as by Clear): for a reader
  // that outlives the list, without a second copy of every row.
  Rows Take();

 private:
  Rows rows_;
  RowView* view_ = nullptr;
};

}  // namespace pelmora
