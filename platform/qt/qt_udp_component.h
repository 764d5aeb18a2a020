// The socket port: TLUDPComponent over a QUdpSocket on the Qt event loop.
//
// A request handler may open a modal message box, whose nested event loop
// keeps delivering events. Datagrams must still be handled one at a time, so
// OnReceive is never re-entered: datagrams that arrive meanwhile wait in the
// socket and are delivered, in order, once the current call returns. Timers
// keep running during the box (queued replies keep leaving).
#pragma once

#include <cstdint>
#include <string>

#include <QHostAddress>
#include <QObject>
#include <QUdpSocket>

#include "platform/udp.h"

namespace vorelan {

class TQtUDPComponent : public TLUDPComponent {
 public:
  // Datagrams handled per event before the loop gets a turn (timers, windows).
  static constexpr int kMaxDatagramsPerEvent = 64;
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

  // An address as dotted IPv4, with IPv4-mapped IPv6 unwrapped; "" for none.
  static std::string DottedAddress(const QHostAddress& address);
  // Why a bind failed, in the system's words where Qt's error names one.
  static std::string BindFailureReason(QAbstractSocket::SocketError error, const QString& qtText);

 private:
  void CreateSocket();
  void HandlePendingDatagrams();
  void ScheduleHandling();
  // Sends from localAddress where it can; -1 when the socket refused.
  qint64 WriteFrom(const std::string& text, const QHostAddress& host, uint16_t port,
                   const std::string& localAddress);
  void ScheduleCanSend();

  QObject fContext;  // owns queued calls, so none outlives the component
  QUdpSocket* fSocket = nullptr;
  bool fHandling = false;
  bool fHandlingScheduled = false;
  bool fCanSendScheduled = false;
};

}  // namespace vorelan
