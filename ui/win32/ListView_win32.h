// ListView1 on the common controls' list view, in report view.
#pragma once

#include <windows.h>

#include <string>

#include "scan/RowModel.h"
#include "ui/Toolkit.h"

namespace pelmora::win32 {

// Shows the window owner's rows in the control: the control holds the texts that have a column,
// the model all of them. The control invalidates only what a change shows (nothing for a row off
// screen); its paints are paced to one a frame: a paint asked for within a frame of the last
// waits, with everything else asked for meanwhile, until that frame ends.
class ListView final : public tk::ListView {
 public:
  explicit ListView(const RowModel& rows) : rows_(rows) {}
  ~ListView() override;
  ListView(const ListView&) = delete;
  ListView& operator=(const ListView&) = delete;
  // The control, once; its paints are paced from then on.
  void Attach(HWND hwnd);
  HWND Handle() const { return hwnd_; }

  void RowsCleared() override;
  void RowAppended(int row) override;
  void CellChanged(int row, int column) override;
  // Paints what has changed on screen, at once unless the last frame is less than a frame old.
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
  static LRESULT CALLBACK Paced(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                DWORD_PTR self);
  void FrameDue();
  // True when a frame may be painted now; else keeps the paint asked for until the frame ends.
  bool PaintNow();

  const RowModel& rows_;
  HWND hwnd_ = nullptr;
  ULONGLONG lastFrame_ = 0;  // GetTickCount64 at the last paint; 0 before the first
  HRGN waiting_ = nullptr;   // what the control asked to paint within the current frame
  bool timer_ = false;       // the frame's end is set to repaint waiting_
};

}  // namespace pelmora::win32
