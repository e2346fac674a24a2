// ListView1 on the common controls' list view, in report view.
#pragma once

#include <windows.h>

#include <string>

#include "scan/RowModel.h"
#include "ui/Toolkit.h"

namespace pelmora::win32 {

// Shows the window owner's rows in the control: the control holds the texts that have a column,
// the model all of them.
class ListView final : public tk::ListView {
 public:
  explicit ListView(const RowModel& rows) : rows_(rows) {}
  void Attach(HWND hwnd) { hwnd_ = hwnd; }
  HWND Handle() const { return hwnd_; }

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

 private:
  int Shown() const;
  void SetCell(int row, int column, const std::string& text);

  const RowModel& rows_;
  HWND hwnd_ = nullptr;
};

}  // namespace pelmora::win32
