// The server's port: bound at start, bound again each second while it is
// closed. Each time it starts listening it says so on stderr
// ("vorelan-server: listening on 0.0.0.0:7000"), in the trace too when that
// closes a failure the trace has, and the first time "Server en ecoute" on
// standard output, which scripts and clients wait for. A failure is said
// once with the system's reason (stderr and the trace); the retries stay
// silent until it listens again.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/udp.h"

namespace vorelan {

// What the port is doing, for a status line.
struct TListenStatus {
  bool Listening = false;
  // The local address bound ("0.0.0.0": every interface).
  std::string Address;
  // While listening, the port bound (the real one when the system chose it);
  // otherwise the configured one (0: the system's choice).
  uint16_t Port = 0;
  bool PortChosenBySystem = false;
  // The system's reason for the last attempt that failed; "" when none has.
  std::string LastFailure;
};

class TListener {
 public:
  // ASocket is not owned (nullptr: nothing to listen with, never listening).
  // REQUIRES: 0 <= APort <= 65535; AAddress is dotted IPv4.
  TListener(TLUDPComponent* ASocket, int APort, std::string AAddress);

  // Binds the port and says so, or says once why not; true when listening.
  bool Listen();
  // Binds again when the port is not listening (each second).
  void ListenIfClosed();

  bool Listening() const { return fSocket && fSocket->Connected(); }
  TListenStatus Status() const;

  // Called when it starts listening, and when a listen fails after it
  // listened (not at each silent retry). May be empty.
  std::function<void()> OnChanged;

 private:
  // "0.0.0.0:7000"; with port 0, "0.0.0.0:43817 (port chosen by the
  // system)" for the BoundPort 43817, without the port when BoundPort is 0.
  std::string Place(uint16_t BoundPort) const;
  void Changed() const {
    if (OnChanged) OnChanged();
  }

  TLUDPComponent* fSocket;
  int fPort;
  std::string fAddress;
  std::string fFailure;
  bool fFailureSaid = false;
  bool fListenedOnce = false;
};

}  // namespace vorelan
