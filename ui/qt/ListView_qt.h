// ListView1 on a QTreeView over the window owner's rows. Main thread only.
#pragma once

#include <QAbstractTableModel>
#include <QTreeView>

#include "scan/RowModel.h"
#include "ui/Toolkit.h"
#include "ui/qt/Frames_qt.h"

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
  // Announces every row the owner has and the views have not been told of, in one insertion.
  void AnnounceRows();
  bool Pending() const { return rows_.Count() > shown_; }
  int Shown() const { return shown_; }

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
  // At once when the last frame is at least a frame old, else at the end of that frame; nothing
  // when no row has come and no shown cell has changed since.
  void Repaint() override;
  int SelCount() const override;
  int Selected() const override;
  void Select(int row) override;
  int ColumnCount() const override;
  int ColumnWidth(int column) const override;
  void SetColumnWidth(int column, int width) override;

  // Shows now whatever waits for the next frame (the owner's new rows, changed cells).
  void Flush();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  bool Painted(int row) const;

  tk::EventSink& events_;
  QMenu& popup_;
  ListModel model_;
  // The rows on screen at the last paint, whole viewport: [firstPainted_, lastPainted_], the last
  // open-ended while the rows did not fill it. A cell outside them shows in no pixel until a
  // paint that reads it afresh (a scroll or resize paints what it uncovers).
  int firstPainted_ = 0;
  int lastPainted_ = -1;
  bool dirty_ = false;  // a cell on screen changed since the last frame
  Frames frames_;       // new rows and changed cells, shown at most once a frame
};

}  // namespace pelmora::qt
