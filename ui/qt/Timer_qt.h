// Timer1 on a QTimer. Main thread only.
#pragma once

#include "ui/Toolkit.h"

class QTimer;

namespace pelmora::qt {

// A repeating timer that runs while enabled, as the handler switches it off itself.
class Timer : public tk::Timer {
 public:
  explicit Timer(QTimer* timer) : timer_(timer) {}
  int Interval() const override;
  void SetInterval(int ms) override;
  bool Enabled() const override;
  void SetEnabled(bool enabled) override;

 private:
  QTimer* timer_;
};

}  // namespace pelmora::qt
