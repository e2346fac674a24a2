// The window's timer: WM_TIMER messages to its owner window while it runs.
#include "ui/win32/Timer_win32.h"

#include "platform/Errors.h"

namespace pelmora::win32 {

void Timer::SetInterval(int ms) {
  if (ms == interval_) return;
  interval_ = ms;
  Update();
}

void Timer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Update();
}

// A timer runs while it is switched on with an interval above zero; setting either starts its
// period again. One that the system refuses is off.
void Timer::Update() {
  if (!owner_) return;
  KillTimer(owner_, kId);
  if (!enabled_ || interval_ <= 0) return;
  if (!SetTimer(owner_, kId, static_cast<UINT>(interval_), nullptr)) {
    enabled_ = false;
    throw Error("タイマーを取得できません");
  }
}

}  // namespace pelmora::win32
