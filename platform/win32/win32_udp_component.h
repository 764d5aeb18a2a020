// The UDP socket on Win32: Winsock, its events posted to the event window by
// WSAAsyncSelect, so that datagrams are delivered on the loop's thread one at
// a time, in order, like every other event.
#pragma once

#include <winsock2.h>

#include <mswsock.h>
// As in win32_event_window.h: SendMessage is the component's own here.
#undef SendMessage

#include <string>

#include "platform/udp.h"
#include "platform/win32/win32_event_window.h"

namespace vorelan {

class TWin32UDPComponent : public TLUDPComponent {
 public:
  explicit TWin32UDPComponent(TWin32EventWindow& AWindow);
  ~TWin32UDPComponent() override;

  bool Listen(uint16_t port, const std::string& address, std::string& Reason) override;
  bool Connected() const override { return fSocket != INVALID_SOCKET; }
  uint16_t LocalPort() const override;
  bool DatagramWaiting() const override;
  int SendMessage(const std::string& text, const std::string& address, uint16_t port,
                  const std::string& localAddress) override;

 private:
  void Close();
  void OnSocketEvent(WORD Event);
  // Reads one waiting datagram and hands it on; false when none waits (or
  // the socket failed).
  bool ReceiveOne();
  // After a refused send: OnCanSend a little later.
  void ScheduleCanSend();
  void OnRetryTimer();
  // Its own timer id on the event window, apart from every TWin32Timer's.
  UINT_PTR RetryTimerId() const { return reinterpret_cast<UINT_PTR>(this); }

  static constexpr UINT kCanSendRetryMs = 10;
  static constexpr int kMaxDatagramsPerEvent = 64;

  TWin32EventWindow& fWindow;
  bool fWinsockStarted = false;
  SOCKET fSocket = INVALID_SOCKET;
  bool fBoundToAll = false;
  // Reads the local address a datagram came to; null where the system has it not.
  LPFN_WSARECVMSG fReceiveMessage = nullptr;
  // OnReceive is running: a modal box's loop delivers no datagram inside it.
  bool fReceiving = false;
  bool fReadDeferred = false;
  bool fCanSendScheduled = false;
  std::string fBuffer;
};

}  // namespace vorelan
