/*
 * Merges bursts of show requests into paced frames, with one clock and one single-shot timer.
 */
#include "ui/qt/Frames_qt.h"

#include <algorithm>
#include <utility>

namespace pelmora::qt {

Frames::Frames(std::function<void()> show) : show_(std::move(show)) {
  next_.setSingleShot(true);
  QObject::connect(&next_, &QTimer::timeout, [this] {
    last_.start();
    show_();
  });
}

bool Frames::Now() {
  if (last_.isValid() && last_.elapsed() < kFrameMs) return false;
  // The caller's own frame covers what the waiting one would have shown.
  next_.stop();
  last_.start();
  return true;
}

void Frames::Later() {
  if (next_.isActive()) return;
  // No earlier frame counts as a full one elapsed: the wait is 0.
  const qint64 since = last_.isValid() ? last_.elapsed() : kFrameMs;
  next_.start(static_cast<int>(std::max<qint64>(0, kFrameMs - since)));
}

void Frames::Request() {
  if (Now())
    show_();
  else
    Later();
}

}  // namespace pelmora::qt
