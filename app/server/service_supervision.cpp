#include "app/server/service_supervision.h"

#include <utility>

namespace vorelan {

TServiceSupervision::TServiceSupervision(TServiceNotifier& ANotifier, TTimerFactory& ATimers,
                                         std::function<bool()> PortBound,
                                         std::function<std::string()> StatusLine)
    : fNotifier(ANotifier), fPortBound(std::move(PortBound)), fStatusLine(std::move(StatusLine)) {
  // The communicator retries a failed listen every second; the service is
  // ready only once one of those succeeds. The status line follows the
  // socket and the catalogue at the same pace (sent only when it changed).
  fCheckTimer = ATimers.CreateTimer();
  fCheckTimer->SetInterval(1000);
  fCheckTimer->OnTimer = [this] { Check(); };
  Check();
  fCheckTimer->SetEnabled(true);

  const auto step = fNotifier.WatchdogStep();
  if (step.count() > 0) {
    fWatchdogTimer = ATimers.CreateTimer();
    fWatchdogTimer->SetInterval(static_cast<int>(step.count()));
    fWatchdogTimer->OnTimer = [this] { fNotifier.Watchdog(); };
    fWatchdogTimer->SetEnabled(true);
  }
}

void TServiceSupervision::Check() {
  // The status first: `systemctl start` returns on READY=1, and the status
  // it then shows should already say where the server listens.
  fNotifier.Status(fStatusLine());
  if (!fNotifier.ReadySent() && fPortBound()) fNotifier.Ready();
}

}  // namespace vorelan
