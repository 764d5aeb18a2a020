#include "app/service_supervision.h"

#include <utility>

namespace vorelan {

TServiceSupervision::TServiceSupervision(TServiceNotifier& ANotifier, TTimerFactory& ATimers,
                                         std::function<bool()> PortBound)
    : fNotifier(ANotifier), fPortBound(std::move(PortBound)) {
  // The communicator retries a failed listen every second; the service is
  // ready only once one of those succeeds.
  fReadyTimer = ATimers.CreateTimer();
  fReadyTimer->SetInterval(1000);
  fReadyTimer->OnTimer = [this] { CheckReady(); };
  CheckReady();
  if (!fNotifier.ReadySent()) fReadyTimer->SetEnabled(true);

  const auto step = fNotifier.WatchdogStep();
  if (step.count() > 0) {
    fWatchdogTimer = ATimers.CreateTimer();
    fWatchdogTimer->SetInterval(static_cast<int>(step.count()));
    fWatchdogTimer->OnTimer = [this] { fNotifier.Watchdog(); };
    fWatchdogTimer->SetEnabled(true);
  }
}

void TServiceSupervision::CheckReady() {
  if (fNotifier.ReadySent() || !fPortBound()) return;
  fNotifier.Ready();
  fReadyTimer->SetEnabled(false);
}

}  // namespace vorelan
