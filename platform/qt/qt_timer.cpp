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

std::unique_ptr<TTimer> TQtTimerFactory::CreateTimer() { return std::make_unique<TQtTimer>(); }

}  // namespace vorelan
