/*
 * Keeps the rows and passes each change on to the attached view, if there is one. The rows change
 * first and the view is called second, so a view that reads back during the call finds the new
 * state.
 */
#include "scan/RowModel.h"

#include <utility>

namespace pelmora {

void RowModel::SetView(RowView* view) {
  view_ = view;
  if (!view_) return;
  // Cleared before the replay, so that rows the view already shows are not doubled.
  view_->RowsCleared();
  for (int row = 0; row < Count(); ++row) view_->RowAppended(row);
}

void RowModel::Clear() {
  rows_.clear();
  if (view_) view_->RowsCleared();
}

Rows RowModel::Take() {
  Rows rows = std::move(rows_);
  // A moved-from deque need not be empty, and Count must be 0 before the view is told.
  rows_.clear();
  if (view_) view_->RowsCleared();
  return rows;
}

void RowModel::Append(const std::string& caption) {
  rows_.emplace_back(caption);
  if (view_) view_->RowAppended(Count() - 1);
}

void RowModel::Append(Row row) {
  rows_.push_back(std::move(row));
  if (view_) view_->RowAppended(Count() - 1);
}

void RowModel::AppendSubItem(const std::string& text) {
  if (rows_.empty()) return;
  Row& row = rows_.back();
  row.AppendSubItem(text);
  if (view_) view_->CellChanged(Count() - 1, ColumnOf(row.SubItemCount() - 1));
}

bool RowModel::SetSubItem(int row, int index, const std::string& text) {
  // Has must come first, as the deque's indexing checks no bounds.
  if (!Has(row) || !rows_[row].SetSubItem(index, text)) return false;
  if (view_) view_->CellChanged(row, ColumnOf(index));
  return true;
}

int RowModel::SubItemCount(int row) const {
  return Has(row) ? rows_[row].SubItemCount() : 0;
}

std::string RowModel::Caption(int row) const {
  return Has(row) ? std::string(rows_[row].Caption()) : std::string();
}

std::string RowModel::SubItem(int row, int index) const {
  return Has(row) ? std::string(rows_[row].SubItem(index)) : std::string();
}

}  // namespace pelmora
