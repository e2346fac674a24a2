/*
 * Shows rows of text in a flat, single-selection tree view and reports double clicks as toolkit
 * events. ListWidget converts between std::string and QString and hands changes to ListModel,
 * which tells Qt's views about each one; the views then fetch the text through data. Row and
 * sub-item numbers out of range are ignored or read as empty.
 */
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPalette>
#include <algorithm>

#include "platform/qt/Widgets_qt.h"
#include "ui/Layout.h"

namespace pelmora::qt {
namespace {

constexpr int kColumns = static_cast<int>(layout::kColumns.size());

Qt::Alignment AlignmentOf(int column) {
  const bool right = layout::kColumns[column].align == layout::Align::kRight;
  return (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

}  // namespace

// A valid parent asks for the children of a cell. A flat table has none, and another answer would
// make the tree view nest rows.
int ListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QVariant ListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || !Valid(index.row())) return {};
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(AlignmentOf(index.column()));
  if (role != Qt::DisplayRole) return {};
  const Row& row = rows_[index.row()];
  if (index.column() == 0) return row.caption;
  // Column 3 reads subItems[2]. A row whose sub-items are still being added is shorter than the
  // header, and its missing cells show as empty.
  const std::size_t sub = static_cast<std::size_t>(index.column() - 1);
  return sub < row.subItems.size() ? row.subItems[sub] : QString();
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kColumns) return {};
  if (role == Qt::DisplayRole) return QString::fromUtf8(layout::kColumns[section].caption);
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(AlignmentOf(section));
  return {};
}

Qt::ItemFlags ListModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void ListModel::Clear() {
  beginResetModel();
  rows_.clear();
  endResetModel();
}

void ListModel::Append(const QString& caption) {
  const int row = static_cast<int>(rows_.size());
  // Both bounds are inclusive and name the place the row will have: with three rows stored, the
  // new one is 3. The call has to precede the push_back, so that views see the old count until
  // endInsertRows.
  beginInsertRows({}, row, row);
  rows_.push_back({caption, {}});
  endInsertRows();
}

void ListModel::AppendSubItem(int row, const QString& text) {
  if (!Valid(row)) return;
  auto& subItems = rows_[row].subItems;
  subItems.push_back(text);
  // The size after the push is the new cell's column: the first sub-item makes it 1, next to the
  // caption in column 0. Sub-items past the last column are kept but have no cell to redraw.
  const int column = static_cast<int>(subItems.size());
  if (column < kColumns) emit dataChanged(index(row, column), index(row, column));
}

void ListModel::SetSubItem(int row, int sub, const QString& text) {
  // Replaces existing sub-items only; it never lengthens a row.
  if (!Valid(row) || sub < 0 || sub >= static_cast<int>(rows_[row].subItems.size())) return;
  rows_[row].subItems[sub] = text;
  if (sub + 1 < kColumns) emit dataChanged(index(row, sub + 1), index(row, sub + 1));
}

ListWidget::ListWidget(tk::EventSink& events, QMenu& popup, QWidget* parent)
    : QTreeView(parent), events_(events), popup_(popup) {
  setObjectName("ListView1");
  setModel(&model_);
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setExpandsOnDoubleClick(false);
  // Lets the view measure one row and use that height for all, which keeps long lists quick.
  setUniformRowHeights(true);
  setSortingEnabled(false);
  setAllColumnsShowFocus(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

  QHeaderView* head = header();
  head->setStretchLastSection(false);
  head->setSectionsMovable(false);
  head->setSectionsClickable(true);
  head->setSortIndicatorShown(false);
  // Allows a column to be narrowed to nothing, by the user or through SetColumnWidth.
  head->setMinimumSectionSize(0);
  head->setSectionResizeMode(QHeaderView::Interactive);
  for (int i = 0; i < kColumns; ++i)
    head->resizeSection(i, Scaled(this, layout::kColumns[i].width));

  // The selection is not shown while the list has no focus.
  QPalette colors = palette();
  // The inactive highlight takes the colours of ordinary rows, so only the drawing changes and
  // Selected still returns the row.
  colors.setColor(QPalette::Inactive, QPalette::Highlight,
                  colors.color(QPalette::Inactive, QPalette::Base));
  colors.setColor(QPalette::Inactive, QPalette::HighlightedText,
                  colors.color(QPalette::Inactive, QPalette::Text));
  setPalette(colors);
}

void ListWidget::Clear() {
  model_.Clear();
}

void ListWidget::AppendRow(const std::string& caption) {
  model_.Append(QString::fromStdString(caption));
}

void ListWidget::AppendSubItem(int row, const std::string& text) {
  model_.AppendSubItem(row, QString::fromStdString(text));
}

int ListWidget::RowCount() const {
  return model_.rowCount();
}

int ListWidget::SubItemCount(int row) const {
  return row >= 0 && row < RowCount() ? static_cast<int>(model_.Rows()[row].subItems.size()) : 0;
}

std::string ListWidget::Caption(int row) const {
  return row >= 0 && row < RowCount() ? model_.Rows()[row].caption.toStdString() : std::string();
}

std::string ListWidget::SubItem(int row, int index) const {
  // SubItemCount is 0 for a bad row, so this one test covers both numbers.
  if (index < 0 || index >= SubItemCount(row)) return {};
  return model_.Rows()[row].subItems[index].toStdString();
}

void ListWidget::SetSubItem(int row, int index, const std::string& text) {
  model_.SetSubItem(row, index, QString::fromStdString(text));
}

void ListWidget::Repaint() {
  // repaint draws before it returns, where update would wait for the event loop. The rows are
  // drawn on the viewport, not on the widget itself.
  viewport()->repaint();
}

int ListWidget::SelCount() const {
  return static_cast<int>(selectionModel()->selectedRows().size());
}

int ListWidget::Selected() const {
  int first = -1;
  // The order of selectedRows is not fixed, so the lowest row number is picked; -1 means no
  // selection.
  for (const QModelIndex& index : selectionModel()->selectedRows())
    if (first < 0 || index.row() < first) first = index.row();
  return first;
}

void ListWidget::Select(int row) {
  // Selected's -1 lands here, so passing its result back restores an empty selection too.
  if (row < 0 || row >= RowCount()) {
    clearSelection();
    return;
  }
  // Moves the keyboard's current row along with the selection. The Rows flag widens the index in
  // column 0 to the full row, which selectedRows needs in order to count it.
  selectionModel()->setCurrentIndex(
      model_.index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

int ListWidget::ColumnCount() const {
  return kColumns;
}

int ListWidget::ColumnWidth(int column) const {
  return header()->sectionSize(column);
}

void ListWidget::SetColumnWidth(int column, int width) {
  header()->resizeSection(column, width);
}

void ListWidget::mousePressEvent(QMouseEvent* event) {
  // A click below the rows takes the selection away, as in a native list.
  if (!indexAt(event->position().toPoint()).isValid()) clearSelection();
  QTreeView::mousePressEvent(event);
}

void ListWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  // The event also fires for a double click below the rows, where the first press has cleared the
  // selection, so its handler can meet a Selected of -1.
  QTreeView::mouseDoubleClickEvent(event);
  if (event->button() == Qt::LeftButton) events_.Fire(tk::Event::kListView1DblClick);
}

void ListWidget::contextMenuEvent(QContextMenuEvent* event) {
  // The keyboard's menu key opens the menu at the list's top-left corner, the mouse at the pointer.
  const QPoint at = event->reason() == QContextMenuEvent::Keyboard
                        ? mapToGlobal(contentsRect().topLeft())
                        : event->globalPos();
  // popup returns at once, unlike exec, so no nested event loop runs inside this handler.
  popup_.popup(at);
  event->accept();
}

}  // namespace pelmora::qt
