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

// Cleared before OnWake looks: what a post made ready after this point is
// either seen now or sends another message.
TWin32Wake::TWin32Wake(TWin32EventWindow& AWindow) : fWindow(AWindow), fHandle(AWindow.Handle()) {
  fWindow.AddWake(Id(), [this] {
    fQueued.store(false);
    if (OnWake) OnWake();
  });
}

TWin32Wake::~TWin32Wake() { fWindow.RemoveWake(Id()); }

void TWin32Wake::Post() {
  if (fQueued.exchange(true)) return;
  // Only fails when the thread's message queue is full (10,000 messages):
  // let the next post try again rather than leave the flag up for good.
  if (!PostMessageW(fHandle, TWin32EventWindow::kWakeMessage, Id(), 0)) fQueued.store(false);
}

}  // namespace vorelan
