// Timer1: WM_TIMER messages to its owner window while it runs.
#pragma once

#include <windows.h>

#include "ui/Layout.h"
#include "ui/Toolkit.h"

namespace pelmora::win32 {

class Timer final : public tk::Timer {
 public:
  static constexpr UINT_PTR kId = 1;
  void Attach(HWND owner) { owner_ = owner; }
  int Interval() const override { return interval_; }
  void SetInterval(int ms) override;
  bool Enabled() const override { return enabled_; }
  void SetEnabled(bool enabled) override;

 private:
  void Update();

  HWND owner_ = nullptr;
  int interval_ = layout::kTimerDefaultInterval;
  bool enabled_ = false;
};

}  // namespace pelmora::win32
