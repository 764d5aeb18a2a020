// Keeps the service manager informed from the event loop: the server's status
// line and "ready" as soon as the server's port is bound (checked at once,
// then every second: a re-listen may still succeed, a bound port may be
// lost), and a watchdog ping at each watchdog step, so that an event loop
// that stops turning stops pinging and gets restarted.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/server/service_notifier.h"
#include "platform/timer.h"

namespace vorelan {

class TServiceSupervision {
 public:
  // PortBound answers whether the server's socket is listening, StatusLine
  // what `systemctl status` should show. The timers come from ATimers (the
  // event loop's).
  TServiceSupervision(TServiceNotifier& ANotifier, TTimerFactory& ATimers,
                      std::function<bool()> PortBound, std::function<std::string()> StatusLine);
  TServiceSupervision(const TServiceSupervision&) = delete;
  TServiceSupervision& operator=(const TServiceSupervision&) = delete;

 private:
  void Check();

  TServiceNotifier& fNotifier;
  std::function<bool()> fPortBound;
  std::function<std::string()> fStatusLine;
  std::unique_ptr<TTimer> fCheckTimer;
  std::unique_ptr<TTimer> fWatchdogTimer;
};

}  // namespace vorelan
