#include "platform/win32/win32_udp_component.h"

#include "platform/os/udp_client_socket.h"
#include "platform/os/udp_reply.h"
#include "platform/os/windows/system_text.h"

namespace vorelan {

TWin32UDPComponent::TWin32UDPComponent(TWin32EventWindow& AWindow) : fWindow(AWindow) {
  fWindow.OnSocket = [this](WORD Event, WORD) { OnSocketEvent(Event); };
  fWindow.AddTimer(RetryTimerId(), [this] { OnRetryTimer(); });
}

TWin32UDPComponent::~TWin32UDPComponent() {
  fWindow.OnSocket = nullptr;
  KillTimer(fWindow.Handle(), RetryTimerId());
  fWindow.RemoveTimer(RetryTimerId());
}

bool TWin32UDPComponent::Listen(uint16_t port, const std::string& address, std::string& Reason) {
  uint32_t host = 0;
  if (!ParseIPv4Address(address, host)) {
    Reason = "not an IPv4 address";
    return false;
  }
  // A fresh socket each time, as on every system.
  ++fGeneration;
  if (!fSocket.Bind(host, port, Reason)) return false;
  // Events as window messages; this keeps the socket non-blocking.
  const auto socket = static_cast<SOCKET>(fSocket.NativeHandle());
  if (WSAAsyncSelect(socket, fWindow.Handle(), TWin32EventWindow::kSocketMessage,
                     FD_READ | FD_WRITE) != 0) {
    Reason = windows::SystemReason(static_cast<uint32_t>(WSAGetLastError()));
    fSocket.Close();
    return false;
  }
  fBoundToAll = host == 0;
  return true;
}

void TWin32UDPComponent::OnSocketEvent(WORD Event) {
  if (Event == FD_WRITE) {
    if (OnCanSend) OnCanSend();
    return;
  }
  if (Event != FD_READ) return;
  // Inside a modal box opened by OnReceive: the datagrams wait until the
  // handler returns.
  if (fReceiving) {
    fReadDeferred = true;
    return;
  }
  HandlePendingDatagrams();
  if (fReadDeferred) {
    fReadDeferred = false;
    PostMessageW(fWindow.Handle(), TWin32EventWindow::kSocketMessage,
                 static_cast<WPARAM>(fSocket.NativeHandle()), WSAMAKESELECTREPLY(FD_READ, 0));
  }
}

void TWin32UDPComponent::HandlePendingDatagrams() {
  const unsigned generation = fGeneration;
  for (int handled = 0; handled < kMaxDatagramsPerEvent && generation == fGeneration;) {
    const int count = fSocket.ReceiveSome();
    if (count == 0) return;
    fReceiving = true;
    for (int i = 0; i < count && generation == fGeneration; ++i) {
      const TReceivedDatagram& datagram = fSocket.Received(i);
      if (!OnReceive) continue;
      // The arguments are copies: the handler may read or listen anew.
      OnReceive(std::string(datagram.Data), DottedIPv4(datagram.From), datagram.FromPort,
                datagram.Destination != 0 ? DottedIPv4(datagram.Destination) : std::string());
    }
    fReceiving = false;
    handled += count;
  }
  // A handler that listened anew: the new socket's datagrams come with its
  // own events, or with the deferred read.
}

int TWin32UDPComponent::SendMessage(const std::string& text, const std::string& address,
                                    uint16_t port, const std::string& localAddress) {
  if (!Connected()) return 0;
  uint32_t host = 0;
  if (!ParseIPv4Address(address, host) || port == 0) return 0;
  if (SendReply(fSocket, text, host, port, localAddress, fBoundToAll)) {
    return static_cast<int>(text.size());
  }
  ScheduleCanSend();
  return 0;
}

void TWin32UDPComponent::ScheduleCanSend() {
  // Refused now (a full buffer, whose FD_WRITE follows, or a network error,
  // which has none): offered again a little later either way.
  if (fCanSendScheduled) return;
  fCanSendScheduled = true;
  SetTimer(fWindow.Handle(), RetryTimerId(), kCanSendRetryMs, nullptr);
}

void TWin32UDPComponent::OnRetryTimer() {
  KillTimer(fWindow.Handle(), RetryTimerId());
  fCanSendScheduled = false;
  if (OnCanSend) OnCanSend();
}

}  // namespace vorelan
