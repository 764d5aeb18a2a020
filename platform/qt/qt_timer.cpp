#include "platform/qt/qt_timer.h"

namespace vorelan {

TQtTimer::TQtTimer() {
  fTimer.setInterval(1000);
  // Precise: the 20 ms send beat should not drift to coarse 5% slack.
  fTimer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&fTimer, &QTimer::timeout, [this] {
    if (OnTimer) OnTimer();
  });
}

void TQtTimer::SetInterval(int ms) {
  if (ms <= 0) return;
  fTimer.setInterval(ms);
}

void TQtTimer::SetEnabled(bool enabled) {
  if (enabled == fTimer.isActive()) return;
  if (enabled)
    fTimer.start();
  else
    fTimer.stop();
}

void TQtWake::Post() {
  if (fQueued.exchange(true)) return;
  // Posting an event is thread-safe; it runs on fReceiver's thread.
  QMetaObject::invokeMethod(
      &fReceiver, [this] { Deliver(); }, Qt::QueuedConnection);
}

// Cleared before OnWake looks: what a post made ready after this point is
// either seen now or queues another call.
void TQtWake::Deliver() {
  fQueued.store(false);
  if (OnWake) OnWake();
}

std::unique_ptr<TTimer> TQtTimerFactory::CreateTimer() { return std::make_unique<TQtTimer>(); }

std::unique_ptr<TLoopWake> TQtTimerFactory::CreateWake() { return std::make_unique<TQtWake>(); }

}  // namespace vorelan
