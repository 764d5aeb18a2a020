#include "net/llistener.h"

#include <cstdio>
#include <utility>

#include "log/ltrace_unit.h"

namespace vorelan {

TListener::TListener(TLUDPComponent* ASocket, int APort, std::string AAddress)
    : fSocket(ASocket), fPort(APort), fAddress(std::move(AAddress)) {}

TListenStatus TListener::Status() const {
  TListenStatus status;
  status.Listening = Listening();
  status.Address = fAddress;
  status.Port = status.Listening ? fSocket->LocalPort() : static_cast<uint16_t>(fPort);
  status.PortChosenBySystem = fPort == 0;
  status.LastFailure = fFailure;
  return status;
}

std::string TListener::Place(uint16_t BoundPort) const {
  if (fPort != 0) return fAddress + ":" + std::to_string(fPort);
  return fAddress + (BoundPort != 0 ? ":" + std::to_string(BoundPort) : "") +
         " (port chosen by the system)";
}

bool TListener::Listen() {
  if (!fSocket) return false;
  std::string reason;
  if (!fSocket->Listen(static_cast<uint16_t>(fPort), fAddress, reason)) {
    fFailure = reason.empty() ? "unknown reason" : reason;
    // Said once: the retries every second stay silent until it listens.
    if (!fFailureSaid) {
      fFailureSaid = true;
      M->Notice(TMessenger::TStderrPriority::Warning, "vorelan-server: cannot listen on " +
                                                          Place(0) + ": " + fFailure +
                                                          "; trying again every second");
      Changed();
    }
    return false;
  }
  // Said on stderr for the administrator (the journal), and shown by the
  // status line (OnChanged); the trace has it only to close a failure it
  // showed.
  const std::string listening = "vorelan-server: listening on " + Place(fSocket->LocalPort());
  if (fFailureSaid) {
    M->Notice(TMessenger::TStderrPriority::Info, listening);
  } else {
    M->PrintOnStderr(TMessenger::TStderrPriority::Info, listening);
  }
  fFailureSaid = false;
  if (!fListenedOnce) {
    fListenedOnce = true;
    std::fputs("Server en ecoute\n", stdout);
    std::fflush(stdout);
  }
  Changed();
  return true;
}

void TListener::ListenIfClosed() {
  if (fSocket && !Listening()) Listen();
}

}  // namespace vorelan
