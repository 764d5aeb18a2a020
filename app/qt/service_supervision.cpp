#include "app/qt/service_supervision.h"

#include <utility>

namespace vorelan {

TServiceSupervision::TServiceSupervision(TServiceNotifier& ANotifier,
                                         std::function<bool()> PortBound)
    : fNotifier(ANotifier), fPortBound(std::move(PortBound)) {
  // The communicator retries a failed listen every second; the service is
  // ready only once one of those succeeds.
  fReadyTimer.setInterval(1000);
  QObject::connect(&fReadyTimer, &QTimer::timeout, [this] { CheckReady(); });
  CheckReady();
  if (!fNotifier.ReadySent()) fReadyTimer.start();

  const auto step = fNotifier.WatchdogStep();
  if (step.count() > 0) {
    fWatchdogTimer.setInterval(step);
    QObject::connect(&fWatchdogTimer, &QTimer::timeout, [this] { fNotifier.Watchdog(); });
    fWatchdogTimer.start();
  }
}

void TServiceSupervision::CheckReady() {
  if (fNotifier.ReadySent() || !fPortBound()) return;
  fNotifier.Ready();
  fReadyTimer.stop();
}

}  // namespace vorelan
