// Keeps the service manager informed from the event loop: "ready" as soon as
// the server's port is bound (checked at once, then every second while a
// re-listen may still succeed), and a watchdog ping at each watchdog step, so
// that an event loop that stops turning stops pinging and gets restarted.
#pragma once

#include <functional>
#include <memory>

#include "app/service_notifier.h"
#include "platform/timer.h"

namespace vorelan {

class TServiceSupervision {
 public:
  // PortBound answers whether the server's socket is listening. The timers
  // come from ATimers (the event loop's).
  TServiceSupervision(TServiceNotifier& ANotifier, TTimerFactory& ATimers,
                      std::function<bool()> PortBound);
  TServiceSupervision(const TServiceSupervision&) = delete;
  TServiceSupervision& operator=(const TServiceSupervision&) = delete;

 private:
  void CheckReady();

  TServiceNotifier& fNotifier;
  std::function<bool()> fPortBound;
  std::unique_ptr<TTimer> fReadyTimer;
  std::unique_ptr<TTimer> fWatchdogTimer;
};

}  // namespace vorelan
