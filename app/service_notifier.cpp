#include "app/service_notifier.h"

#include <systemd/sd-daemon.h>

namespace vorelan {

namespace {

// sd_notify answers > 0 once delivered, 0 without NOTIFY_SOCKET, < 0 on a
// failure. The environment is kept: the watchdog needs it on every step.
bool Send(const char* AState) { return sd_notify(0, AState) > 0; }

}  // namespace

bool TServiceNotifier::Ready() {
  if (fReadySent) return false;
  fReadySent = true;
  return Send("READY=1");
}

bool TServiceNotifier::Stopping() {
  if (fStoppingSent) return false;
  fStoppingSent = true;
  return Send("STOPPING=1");
}

bool TServiceNotifier::Watchdog() { return Send("WATCHDOG=1"); }

std::chrono::milliseconds TServiceNotifier::WatchdogStep() const {
  uint64_t periodUsec = 0;
  if (sd_watchdog_enabled(0, &periodUsec) <= 0 || periodUsec == 0) return {};
  // At least 1 ms so a tiny period still gives a running timer.
  const auto step = std::chrono::milliseconds(periodUsec / 2000);
  return step.count() > 0 ? step : std::chrono::milliseconds(1);
}

}  // namespace vorelan
