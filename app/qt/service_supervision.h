// Keeps the service manager informed from the event loop: "ready" as soon as
// the server's port is bound (checked at once, then every second while a
// re-listen may still succeed), and a watchdog ping at each watchdog step, so
// that an event loop that stops turning stops pinging and gets restarted.
#pragma once

#include <QTimer>

#include <functional>

#include "app/service_notifier.h"

namespace vorelan {

class TServiceSupervision {
 public:
  // PortBound answers whether the server's socket is listening.
  TServiceSupervision(TServiceNotifier& ANotifier, std::function<bool()> PortBound);
  TServiceSupervision(const TServiceSupervision&) = delete;
  TServiceSupervision& operator=(const TServiceSupervision&) = delete;

 private:
  void CheckReady();

  TServiceNotifier& fNotifier;
  std::function<bool()> fPortBound;
  QTimer fReadyTimer;
  QTimer fWatchdogTimer;
};

}  // namespace vorelan
