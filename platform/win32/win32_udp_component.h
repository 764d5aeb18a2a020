// The UDP component on Win32: the server's socket (TUdpServerSocket, the
// door's) bound to the event window, whose messages carry the socket's
// events (WSAAsyncSelect), so that datagrams are delivered on the loop's
// thread one at a time, in order, like every other event.
#pragma once

#include <string>

#include "platform/os/udp_server_socket.h"
#include "platform/udp.h"
#include "platform/win32/win32_event_window.h"

namespace vorelan {

class TWin32UDPComponent : public TLUDPComponent {
 public:
  // Datagrams handled per socket event before the loop gets a turn (timers,
  // windows): Winsock posts the event again while more wait.
  static constexpr int kMaxDatagramsPerEvent = 4 * TUdpServerSocket::kMaxBatch;

  explicit TWin32UDPComponent(TWin32EventWindow& AWindow);
  ~TWin32UDPComponent() override;

  bool Listen(uint16_t port, const std::string& address, std::string& Reason) override;
  bool Connected() const override { return fSocket.IsOpen(); }
  uint16_t LocalPort() const override { return fSocket.LocalPort(); }
  bool DatagramWaiting() const override { return fSocket.DatagramWaiting(); }
  int SendMessage(const std::string& text, const std::string& address, uint16_t port,
                  const std::string& localAddress) override;

 private:
  void OnSocketEvent(WORD Event);
  // Reads what waits, a batch at a time, and hands each datagram on.
  void HandlePendingDatagrams();
  // After a refused send: OnCanSend a little later.
  void ScheduleCanSend();
  void OnRetryTimer();
  // Its own timer id on the event window, apart from every TWin32Timer's.
  UINT_PTR RetryTimerId() const { return reinterpret_cast<UINT_PTR>(this); }

  static constexpr UINT kCanSendRetryMs = 10;

  TWin32EventWindow& fWindow;
  TUdpServerSocket fSocket;
  bool fBoundToAll = false;
  // Moves with each new socket: a handler may listen anew, and the datagrams
  // read from the old socket are then dropped with it.
  unsigned fGeneration = 0;
  // OnReceive is running: a modal box's loop delivers no datagram inside it.
  bool fReceiving = false;
  bool fReadDeferred = false;
  bool fCanSendScheduled = false;
};

}  // namespace vorelan
