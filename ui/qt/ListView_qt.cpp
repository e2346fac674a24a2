#include "ui/qt/ListView_qt.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPalette>
#include <algorithm>

#include "ui/Commands.h"
#include "ui/Layout.h"
#include "ui/qt/MainForm_qt.h"

namespace pelmora::qt {
namespace {

constexpr int kColumns = static_cast<int>(layout::kColumns.size());

Qt::Alignment AlignmentOf(int column) {
  const bool right = layout::kColumns[column].align == layout::Align::kRight;
  return (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

// Whether Qt's key is the command table's key.
bool IsKey(layout::Key key, int qtKey) {
  switch (key) {
    case layout::Key::kEnter:
      return qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter;
    case layout::Key::kF5:
      return qtKey == Qt::Key_F5;
  }
  return false;
}

}  // namespace

int ListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : shown_;
}

int ListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QVariant ListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= shown_) return {};
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(AlignmentOf(index.column()));
  if (role != Qt::DisplayRole) return {};
  const std::string text = index.column() == 0 ? rows_.Caption(index.row())
                                               : rows_.SubItem(index.row(), index.column() - 1);
  return QString::fromStdString(text);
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

void ListModel::Reset() {
  beginResetModel();
  shown_ = 0;
  endResetModel();
}

void ListModel::Appended(int row) {
  beginInsertRows({}, row, row);
  shown_ = row + 1;
  endInsertRows();
}

void ListModel::Changed(int row, int column) {
  if (row < 0 || row >= shown_ || column < 0 || column >= kColumns) return;
  emit dataChanged(index(row, column), index(row, column));
}

ListView::ListView(tk::EventSink& events, const RowModel& rows, QMenu& popup, QWidget* parent)
    : QTreeView(parent), events_(events), popup_(popup), model_(rows) {
  setObjectName("ListView1");
  setModel(&model_);
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setExpandsOnDoubleClick(false);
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
  head->setMinimumSectionSize(0);
  head->setSectionResizeMode(QHeaderView::Interactive);
  for (int i = 0; i < kColumns; ++i)
    head->resizeSection(i, Scaled(this, layout::kColumns[i].width));

  // The selection is not shown while the list has no focus.
  QPalette colors = palette();
  colors.setColor(QPalette::Inactive, QPalette::Highlight,
                  colors.color(QPalette::Inactive, QPalette::Base));
  colors.setColor(QPalette::Inactive, QPalette::HighlightedText,
                  colors.color(QPalette::Inactive, QPalette::Text));
  setPalette(colors);
}

void ListView::RowsCleared() {
  model_.Reset();
}

void ListView::RowAppended(int row) {
  model_.Appended(row);
}

void ListView::CellChanged(int row, int column) {
  model_.Changed(row, column);
}

void ListView::Repaint() {
  viewport()->repaint();
}

int ListView::SelCount() const {
  return static_cast<int>(selectionModel()->selectedRows().size());
}

int ListView::Selected() const {
  int first = -1;
  for (const QModelIndex& index : selectionModel()->selectedRows())
    if (first < 0 || index.row() < first) first = index.row();
  return first;
}

void ListView::Select(int row) {
  if (row < 0 || row >= model_.rowCount()) {
    clearSelection();
    return;
  }
  selectionModel()->setCurrentIndex(
      model_.index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

int ListView::ColumnCount() const {
  return kColumns;
}

int ListView::ColumnWidth(int column) const {
  return column >= 0 && column < kColumns ? header()->sectionSize(column) : 0;
}

void ListView::SetColumnWidth(int column, int width) {
  if (column >= 0 && column < kColumns) header()->resizeSection(column, width);
}

void ListView::mousePressEvent(QMouseEvent* event) {
  // A click below the rows takes the selection away, as in a native list.
  if (!indexAt(event->position().toPoint()).isValid()) clearSelection();
  QTreeView::mousePressEvent(event);
}

void ListView::mouseDoubleClickEvent(QMouseEvent* event) {
  QTreeView::mouseDoubleClickEvent(event);
  if (event->button() == Qt::LeftButton) events_.Fire(tk::Event::kListView1DblClick);
}

// The keys of the command table, whatever modifier is held; the list, which always has the focus,
// answers them.
void ListView::keyPressEvent(QKeyEvent* event) {
  for (const layout::KeyEntry& entry : layout::kKeys) {
    if (IsKey(entry.key, event->key())) {
      events_.Fire(entry.event);
      event->accept();
      return;
    }
  }
  QTreeView::keyPressEvent(event);
}

void ListView::contextMenuEvent(QContextMenuEvent* event) {
  // The keyboard's menu key opens the menu at the list's top-left corner, the mouse at the pointer.
  const QPoint at = event->reason() == QContextMenuEvent::Keyboard
                        ? mapToGlobal(contentsRect().topLeft())
                        : event->globalPos();
  popup_.popup(at);
  event->accept();
}

}  // namespace pelmora::qt
