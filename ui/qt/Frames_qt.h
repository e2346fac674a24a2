// Paces a widget's paints: at most one frame each kFrameMs, the last change always shown. Paints
// closer together than a frame of the screen show nothing more and cost as much as any other.
// Main thread only.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <functional>

#include "ui/Toolkit.h"

namespace pelmora::qt {

using tk::kFrameMs;

class Frames {
 public:
  // `show` brings the widget up to date (an update or a repaint); it is called for a frame
  // started by Later, never from inside Now.
  explicit Frames(std::function<void()> show);

  // True, and the new frame starts now, when the last frame is at least a frame old (or there
  // was none): the caller shows the frame itself. False otherwise, with nothing done.
  bool Now();
  // Shows a frame (through `show`) when the current one ends; nothing more when one is waiting.
  void Later();
  // Now() and the caller's own frame when due, else Later().
  void Request();

 private:
  std::function<void()> show_;
  QElapsedTimer last_;  // since the last frame started; invalid before the first
  QTimer next_;
};

}  // namespace pelmora::qt
