#include "platform/win32/win32_timer.h"

namespace vorelan {

TWin32Timer::TWin32Timer(TWin32EventWindow& AWindow) : fWindow(AWindow) {
  fWindow.AddTimer(Id(), [this] {
    if (fEnabled && OnTimer) OnTimer();
  });
}

TWin32Timer::~TWin32Timer() {
  KillTimer(fWindow.Handle(), Id());
  fWindow.RemoveTimer(Id());
}

void TWin32Timer::SetInterval(int ms) {
  fInterval = ms > 0 ? ms : 1;
  if (fEnabled) Arm();
}

void TWin32Timer::SetEnabled(bool enabled) {
  fEnabled = enabled;
  if (fEnabled) {
    Arm();
  } else {
    KillTimer(fWindow.Handle(), Id());
  }
}

// SetTimer on the same id replaces the period and starts it again.
void TWin32Timer::Arm() { SetTimer(fWindow.Handle(), Id(), static_cast<UINT>(fInterval), nullptr); }

}  // namespace vorelan
