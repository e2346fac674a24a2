/*
 * Passes interval and running state straight through to a QTimer.
 */
#include "ui/qt/Timer_qt.h"

#include <QTimer>

namespace pelmora::qt {

int Timer::Interval() const {
  return timer_->interval();
}
void Timer::SetInterval(int ms) {
  timer_->setInterval(ms);
}
bool Timer::Enabled() const {
  return timer_->isActive();
}
void Timer::SetEnabled(bool enabled) {
  // start() on a running timer begins its interval anew.
  if (enabled)
    timer_->start();
  else
    timer_->stop();
}

}  // namespace pelmora::qt
