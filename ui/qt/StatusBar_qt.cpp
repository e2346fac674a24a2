/*
 * Keeps the two panel texts and widths itself and paints them in place of QStatusBar's own
 * drawing. A changed text asks the frame pacer for an update, a changed width updates directly,
 * and paintEvent reads both. Resizes are passed on to the event sink.
 */
#include "ui/qt/StatusBar_qt.h"

#include <qdrawutil.h>

#include <QFontMetrics>
#include <QPainter>
#include <QResizeEvent>

#include "ui/Layout.h"
#include "ui/qt/MainForm_qt.h"

namespace pelmora::qt {

using layout::IsPanel;

StatusBar::StatusBar(tk::EventSink& events, QWidget* parent) : QStatusBar(parent), events_(events) {
  // The widths start as layout values and are scaled here once; SetPanelWidth hands its values on
  // unscaled.
  for (int& width : widths_.widths) width = Scaled(this, width);
  setObjectName("StatusBar1");
  setSizeGripEnabled(true);
  setMinimumHeight(Scaled(this, layout::kStatusBarHeight));
}

std::string StatusBar::PanelText(int panel) const {
  return IsPanel(panel) ? texts_[panel].toStdString() : std::string();
}

void StatusBar::SetPanelText(int panel, const std::string& text) {
  if (!IsPanel(panel)) return;
  const QString shown = QString::fromStdString(text);
  if (shown == texts_[panel]) return;
  texts_[panel] = shown;
  frames_.Request();
}

int StatusBar::Width() const {
  return width();
}

int StatusBar::PanelWidth(int panel) const {
  return widths_.Get(panel);
}

void StatusBar::SetPanelWidth(int panel, int width) {
  if (widths_.Set(panel, width)) update();
}

void StatusBar::Repaint() {
  if (frames_.Now())
    repaint();
  else
    frames_.Later();
}

void StatusBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int border = 1;
  const int pad = Scaled(this, 2);
  // Panel 0 from the left edge; the last panel takes whatever is left up to the right edge.
  const int split = std::max(0, std::min(widths_.widths[0], width()));
  // With panel 0 set to 150 on a bar 100 wide, split is 100 and panel 1 gets width 0, so the loop
  // skips it.
  const QRect panels[2] = {QRect(0, 0, split, height()),
                           QRect(split, 0, width() - split, height())};
  for (int i = 0; i < 2; ++i) {
    const QRect& panel = panels[i];
    if (panel.width() <= 0) continue;
    // One pixel stays free above each frame and to its right, which keeps the two frames apart.
    qDrawShadePanel(&painter, panel.adjusted(0, 1, -1, 0), palette(), true, border);
    const QRect text = panel.adjusted(pad + border, border, -pad - border, -border);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(texts_[i], Qt::ElideRight, text.width()));
  }
}

void StatusBar::resizeEvent(QResizeEvent* event) {
  QStatusBar::resizeEvent(event);
  events_.Fire(tk::Event::kStatusBar1Resize);
}

}  // namespace pelmora::qt
