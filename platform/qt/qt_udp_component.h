// The socket port: TLUDPComponent over the system's datagram socket
// (TUdpServerSocket), watched by the Qt event loop.
//
// A request handler may open a modal message box, whose nested event loop
// keeps delivering events. Datagrams must still be handled one at a time, so
// OnReceive is never re-entered: datagrams that arrive meanwhile wait in the
// socket and are delivered, in order, once the current call returns. Timers
// keep running during the box (queued replies keep leaving).
#pragma once

#include <cstdint>
#include <string>

#include <QObject>
#include <QSocketNotifier>

#include "platform/os/udp_server_socket.h"
#include "platform/udp.h"

namespace vorelan {

class TQtUDPComponent : public TLUDPComponent {
 public:
  // Datagrams handled per event before the loop gets a turn (timers, windows).
  static constexpr int kMaxDatagramsPerEvent = TUdpServerSocket::kMaxBatch;
  // Delay before a can-send event after the socket refused a datagram.
  static constexpr int kCanSendRetryMs = 5;

  TQtUDPComponent();
  ~TQtUDPComponent() override;

  bool Listen(uint16_t port, const std::string& address, std::string& Reason) override;
  bool Connected() const override;
  uint16_t LocalPort() const override;
  bool DatagramWaiting() const override;

  int SendMessage(const std::string& text, const std::string& address, uint16_t port,
                  const std::string& localAddress) override;

 private:
  // Closes the socket listened on, if any, and its watch.
  void CloseSocket();
  void HandlePendingDatagrams();
  void ScheduleCanSend();

  QObject fContext;  // owns the watch and queued calls, so none outlives the component
  TUdpServerSocket fSocket;
  QSocketNotifier* fNotifier = nullptr;
  // Moves with each new socket: a handler may listen anew, and the datagrams
  // read from the old socket are then dropped with it.
  unsigned fGeneration = 0;
  bool fHandling = false;
  bool fCanSendScheduled = false;
};

}  // namespace vorelan
