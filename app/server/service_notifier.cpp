/*
 * Turns server state into service manager messages, with two flags and the last status text
 * suppressing repeats, which answer false.
 */
#include "app/server/service_notifier.h"

#include "platform/os/service_manager.h"

namespace vorelan {

bool TServiceNotifier::Ready() {
  if (fReadySent) return false;
  // Set before the send, so a failed one is not retried and ReadySent() still turns true.
  fReadySent = true;
  return NotifyServiceManager("READY=1");
}

bool TServiceNotifier::Stopping() {
  if (fStoppingSent) return false;
  fStoppingSent = true;
  return NotifyServiceManager("STOPPING=1");
}

bool TServiceNotifier::Watchdog() { return NotifyServiceManager("WATCHDOG=1"); }

bool TServiceNotifier::Status(const std::string& AText) {
  if (AText == fStatus) return false;
  fStatus = AText;
  return NotifyServiceManager(("STATUS=" + AText).c_str());
}

std::chrono::milliseconds TServiceNotifier::WatchdogStep() const {
  const std::chrono::microseconds period = ServiceWatchdogPeriod();
  if (period.count() <= 0) return {};
  // At least 1 ms so a tiny period still gives a running timer.
  const auto step = std::chrono::milliseconds(period.count() / 2000);
  // 30,000,000 µs gives 15,000 ms, half the period; 1,500 µs divides to 0 and becomes 1.
  return step.count() > 0 ? step : std::chrono::milliseconds(1);
}

}  // namespace vorelan
