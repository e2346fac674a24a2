/*
 * Holds the list's rows and tells the attached view, if there is one, of each change once the rows
 * contain it, so that a view reading back finds the new state. Positions out of range read as
 * empty text or a count of 0.
 */
#include "ui/RowModel.h"

#include <utility>

namespace pelmora {

void RowModel::SetView(RowView* view) {
  view_ = view;
  if (!view_) return;
  // The new view starts empty and gets the existing rows replayed in order.
  view_->RowsCleared();
  for (int row = 0; row < Count(); ++row) view_->RowAppended(row);
}

void RowModel::Clear() {
  rows_.clear();
  if (view_) view_->RowsCleared();
}

std::vector<Row> RowModel::Take() {
  std::vector<Row> rows = std::move(rows_);
  rows_.clear();
  if (view_) view_->RowsCleared();
  return rows;
}

void RowModel::Append(const std::string& caption) {
  rows_.push_back({caption, {}});
  if (view_) view_->RowAppended(Count() - 1);
}

void RowModel::AppendSubItem(const std::string& text) {
  // Sub-items go to the last row; with no rows the text is dropped.
  if (rows_.empty()) return;
  std::vector<std::string>& subItems = rows_.back().subItems;
  subItems.push_back(text);
  if (view_) view_->CellChanged(Count() - 1, ColumnOf(static_cast<int>(subItems.size()) - 1));
}

bool RowModel::SetSubItem(int row, int index, const std::string& text) {
  // A missing row counts 0 sub-items, so this test covers the row as well as the index.
  if (index < 0 || index >= SubItemCount(row)) return false;
  rows_[row].subItems[index] = text;
  if (view_) view_->CellChanged(row, ColumnOf(index));
  return true;
}

int RowModel::SubItemCount(int row) const {
  return Has(row) ? static_cast<int>(rows_[row].subItems.size()) : 0;
}

std::string RowModel::Caption(int row) const {
  return Has(row) ? rows_[row].caption : std::string();
}

std::string RowModel::SubItem(int row, int index) const {
  return index >= 0 && index < SubItemCount(row) ? rows_[row].subItems[index] : std::string();
}

}  // namespace pelmora
