#include "platform/qt/qt_udp_component.h"

#include <QTimer>

#include "platform/os/udp_client_socket.h"
#include "platform/os/udp_reply.h"

namespace vorelan {

TQtUDPComponent::TQtUDPComponent() = default;

TQtUDPComponent::~TQtUDPComponent() { CloseSocket(); }

void TQtUDPComponent::CloseSocket() {
  ++fGeneration;
  if (fNotifier) {
    // Deleted later: this may run inside the watch's own signal.
    fNotifier->setEnabled(false);
    fNotifier->deleteLater();
    fNotifier = nullptr;
  }
  // Closed now, so the port is free at once.
  fSocket.Close();
}

bool TQtUDPComponent::Listen(uint16_t port, const std::string& address, std::string& Reason) {
  uint32_t host = 0;
  if (!ParseIPv4Address(address, host)) {
    Reason = "not an IPv4 address";
    return false;
  }
  // A fresh socket each time: a socket that failed or was closed cannot be
  // bound again reliably.
  CloseSocket();
  if (!fSocket.Bind(host, port, Reason)) return false;
  fNotifier = new QSocketNotifier(static_cast<qintptr>(fSocket.NativeHandle()),
                                  QSocketNotifier::Read, &fContext);
  QObject::connect(fNotifier, &QSocketNotifier::activated, &fContext,
                   [this] { HandlePendingDatagrams(); });
  return true;
}

bool TQtUDPComponent::Connected() const { return fSocket.IsOpen(); }

uint16_t TQtUDPComponent::LocalPort() const { return fSocket.LocalPort(); }

bool TQtUDPComponent::DatagramWaiting() const { return fSocket.DatagramWaiting(); }

void TQtUDPComponent::HandlePendingDatagrams() {
  if (fHandling) {
    // Re-entered from a nested event loop (a modal box in the handler): the
    // new datagrams wait in the socket, unwatched, until the handler returns.
    fNotifier->setEnabled(false);
    return;
  }
  // One call reads what waits; what comes later, or more than a batch,
  // wakes the loop again.
  const int count = fSocket.ReceiveSome();
  const unsigned generation = fGeneration;
  fHandling = true;
  for (int i = 0; i < count && generation == fGeneration; ++i) {
    const TReceivedDatagram& datagram = fSocket.Received(i);
    if (!OnReceive) continue;
    // The arguments are copies: the handler may read or listen anew.
    OnReceive(std::string(datagram.Data), DottedIPv4(datagram.From), datagram.FromPort,
              datagram.Destination != 0 ? DottedIPv4(datagram.Destination) : std::string());
  }
  fHandling = false;
  // Watched again, whichever socket is listened on now: a nested loop may
  // have switched its watch off.
  if (fNotifier) fNotifier->setEnabled(true);
}

int TQtUDPComponent::SendMessage(const std::string& text, const std::string& address, uint16_t port,
                                 const std::string& localAddress) {
  if (!Connected()) return 0;
  uint32_t host = 0;
  if (!ParseIPv4Address(address, host) || port == 0) return 0;
  // The source is chosen whatever the socket is bound to.
  if (SendReply(fSocket, text, host, port, localAddress, true)) {
    return static_cast<int>(text.size());
  }
  ScheduleCanSend();
  return 0;
}

void TQtUDPComponent::ScheduleCanSend() {
  // Refused now (full buffer or a network error): tell the owner a little
  // later that it may offer the datagram again, as an event-driven socket
  // does when it becomes writable.
  if (fCanSendScheduled) return;
  fCanSendScheduled = true;
  QTimer::singleShot(kCanSendRetryMs, &fContext, [this] {
    fCanSendScheduled = false;
    if (OnCanSend) OnCanSend();
  });
}

}  // namespace vorelan
