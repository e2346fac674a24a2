// ListView1 on a QTreeView over the window owner's rows. Main thread only.
#pragma once

#include <QAbstractTableModel>
#include <QTreeView>

#include "scan/RowModel.h"
#include "ui/Toolkit.h"

class QMenu;

namespace pelmora::qt {

// The window owner's rows as Qt's views read them: as many as have been announced to the view,
// column 0 the caption, column k sub-item k - 1.
class ListModel : public QAbstractTableModel {
 public:
  explicit ListModel(const RowModel& rows) : rows_(rows) {}

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // RowView's news, passed on to Qt's views.
  void Reset();
  void Appended(int row);
  void Changed(int row, int column);

 private:
  const RowModel& rows_;
  int shown_ = 0;  // rows announced to the views
};

// ListView1: a report-style list that never sorts and never edits.
class ListView : public QTreeView, public tk::ListView {
 public:
  ListView(tk::EventSink& events, const RowModel& rows, QMenu& popup, QWidget* parent);

  void RowsCleared() override;
  void RowAppended(int row) override;
  void CellChanged(int row, int column) override;
  void Repaint() override;
  int SelCount() const override;
  int Selected() const override;
  void Select(int row) override;
  int ColumnCount() const override;
  int ColumnWidth(int column) const override;
  void SetColumnWidth(int column, int width) override;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  tk::EventSink& events_;
  QMenu& popup_;
  ListModel model_;
};

}  // namespace pelmora::qt
