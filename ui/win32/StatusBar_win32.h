// StatusBar1 on the common controls' status bar.
#pragma once

#include <windows.h>

#include <array>
#include <string>

#include "ui/Layout.h"
#include "ui/Toolkit.h"

namespace pelmora::win32 {

class StatusBar final : public tk::StatusBar {
 public:
  void Attach(HWND hwnd) { hwnd_ = hwnd; }
  HWND Handle() const { return hwnd_; }
  // Multiplies the panel widths by num / den (a change of display density).
  void ScalePanels(int num, int den);

  std::string PanelText(int panel) const override;
  void SetPanelText(int panel, const std::string& text) override;
  int Width() const override;
  int PanelWidth(int panel) const override;
  void SetPanelWidth(int panel, int width) override;
  void Repaint() override;

 private:
  void ApplyParts();

  HWND hwnd_ = nullptr;
  layout::PanelWidths widths_;
};

}  // namespace pelmora::win32
