// The allow-list's gate: a datagram from a sender outside the allowed
// clients is dropped before anything of it is read (no reply, no assembly,
// no report of its own), only counted and summarised now and then with the
// senders' addresses (net/lrefused_senders.h).
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "log/lreport_limiter.h"
#include "net/lallowed_clients.h"
#include "net/lrefused_senders.h"

namespace vorelan {

class TSenderGate {
 public:
  explicit TSenderGate(TAllowedClients AAllowed) : fAllowed(std::move(AAllowed)) {}

  // Whether a datagram from Address may be read; when not, it is counted.
  bool Admit(const std::string& Address) {
    if (fAllowed.Allows(Address)) return true;
    fRefused.Admit(Address);
    return false;
  }
  // Summarises the period of refusals when it is over (each second).
  void Tick() { fRefused.Tick(); }

  // Datagrams dropped since the start.
  uint64_t Refused() const { return fRefused.Total(); }
  void SetClock(TReportLimiter::TClockFn Clock) { fRefused.SetClock(std::move(Clock)); }

 private:
  TAllowedClients fAllowed;
  TRefusedSenders fRefused;
};

}  // namespace vorelan
