// StatusBar1 on a QStatusBar that draws its own two panels. Main thread only.
#pragma once

#include <QStatusBar>
#include <QString>
#include <array>
#include <string>

#include "ui/Layout.h"
#include "ui/Toolkit.h"
#include "ui/qt/Frames_qt.h"

namespace pelmora::qt {

// StatusBar1: two lowered panels; the last one reaches the right edge, under the size grip.
class StatusBar : public QStatusBar, public tk::StatusBar {
 public:
  StatusBar(tk::EventSink& events, QWidget* parent);

  std::string PanelText(int panel) const override;
  // Shown at the next frame: a scan sets panel 0 at every row.
  void SetPanelText(int panel, const std::string& text) override;
  int Width() const override;
  int PanelWidth(int panel) const override;
  void SetPanelWidth(int panel, int width) override;
  // At once, unless the last frame is less than a frame old: then at its end.
  void Repaint() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  tk::EventSink& events_;
  std::array<QString, 2> texts_;
  layout::PanelWidths widths_;
  Frames frames_{[this] { update(); }};
};

}  // namespace pelmora::qt
