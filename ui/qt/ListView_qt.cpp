#include "ui/qt/ListView_qt.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPalette>
#include <algorithm>
#include <limits>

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

void ListModel::AnnounceRows() {
  const int count = rows_.Count();
  if (count <= shown_) return;
  // One insertion for the lot: the tree view lays out all its rows again after each.
  beginInsertRows({}, shown_, count - 1);
  shown_ = count;
  endInsertRows();
}

ListView::ListView(tk::EventSink& events, const RowModel& rows, QMenu& popup, QWidget* parent)
    : QTreeView(parent), events_(events), popup_(popup), model_(rows), frames_([this] {
        Flush();
      }) {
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
  dirty_ = false;
}

void ListView::RowAppended(int) {
  frames_.Later();
}

void ListView::CellChanged(int row, int column) {
  // A row not announced yet is read whole when it is; a cell off screen is read when it comes
  // into view. The model is read afresh at every paint, so neither needs a word to the views.
  if (row < 0 || row >= model_.Shown() || column < 0 || column >= kColumns || !Painted(row)) return;
  dirty_ = true;
  frames_.Later();
}

void ListView::Repaint() {
  if (!model_.Pending() && !dirty_) return;  // no pixel on screen would change
  if (!frames_.Now()) {
    frames_.Later();
    return;
  }
  Flush();
  viewport()->repaint();
}

void ListView::Flush() {
  if (model_.Pending()) {
    model_.AnnounceRows();
    // The tree's layout now, not from its own timer: it updates the viewport and scroll bars,
    // which this frame's paint then covers, instead of asking for a second paint.
    executeDelayedItemsLayout();
  }
  if (dirty_) viewport()->update();
  dirty_ = false;
}

bool ListView::Painted(int row) const {
  return row >= firstPainted_ && row <= lastPainted_;
}

void ListView::paintEvent(QPaintEvent* event) {
  QTreeView::paintEvent(event);
  // The rows on the whole viewport, whatever part this paint covered; the layout is current here.
  const QModelIndex top = indexAt(QPoint(0, 0));
  if (!top.isValid()) {
    // No rows, or no column at the left edge to ask: every row counts as on screen.
    firstPainted_ = 0;
    lastPainted_ = std::numeric_limits<int>::max();
    return;
  }
  firstPainted_ = top.row();
  // Rows that do not reach the bottom leave room for the next ones.
  const QModelIndex bottom = indexAt(QPoint(0, viewport()->height() - 1));
  lastPainted_ = bottom.isValid() ? bottom.row() : std::numeric_limits<int>::max();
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
  model_.AnnounceRows();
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
