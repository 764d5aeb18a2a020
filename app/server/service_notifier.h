// Tells the service manager (systemd) how the server is doing, over its
// notify protocol: started once the port is bound, stopping when a stop
// begins, a status line for `systemctl status`, and still alive at each watchdog step of the event
// loop, so that a stuck loop gets restarted. Every call does nothing when the process was not
// started by a service manager that listens (no NOTIFY_SOCKET).
#pragma once

#include <chrono>
#include <string>

namespace vorelan {

class TServiceNotifier {
 public:
  // "READY=1", sent once: the port is bound and requests are served.
  // Answers whether a service manager received it.
  bool Ready();
  // "STOPPING=1", sent once: the final save has begun.
  bool Stopping();
  // "WATCHDOG=1": the event loop still turns.
  bool Watchdog();
  // "STATUS=AText", sent when AText differs from the last one sent.
  // Answers whether a service manager received it.
  bool Status(const std::string& AText);

  // How often Watchdog() should be called: half the period the service
  // manager allows (WatchdogSec), or zero when no watchdog is set.
  std::chrono::milliseconds WatchdogStep() const;

  bool ReadySent() const { return fReadySent; }
  bool StoppingSent() const { return fStoppingSent; }

 private:
  bool fReadySent = false;
  bool fStoppingSent = false;
  std::string fStatus;
};

}  // namespace vorelan
