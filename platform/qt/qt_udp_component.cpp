#include "platform/qt/qt_udp_component.h"

#include <QNetworkDatagram>
#include <QTimer>

#include <system_error>

#include "platform/os/udp_source_send.h"

namespace vorelan {

TQtUDPComponent::TQtUDPComponent() { CreateSocket(); }

// The sockets are children of fContext and go with it.
TQtUDPComponent::~TQtUDPComponent() = default;

void TQtUDPComponent::CreateSocket() {
  if (fSocket) {
    // Close now so the port is free at once; delete later, since this may
    // run inside the old socket's own receive event.
    QObject::disconnect(fSocket, nullptr, &fContext, nullptr);
    fSocket->close();
    fSocket->deleteLater();
  }
  fSocket = new QUdpSocket(&fContext);
  QObject::connect(fSocket, &QUdpSocket::readyRead, &fContext,
                   [this] { HandlePendingDatagrams(); });
}

bool TQtUDPComponent::Listen(uint16_t port, const std::string& address, std::string& Reason) {
  QHostAddress host;
  if (address == "0.0.0.0") {
    host = QHostAddress(QHostAddress::AnyIPv4);
  } else if (!host.setAddress(QString::fromStdString(address)) ||
             host.protocol() != QAbstractSocket::IPv4Protocol) {
    Reason = "not an IPv4 address";
    return false;
  }
  // A fresh socket each time: a socket that failed or was closed cannot be
  // bound again reliably.
  CreateSocket();
  // Never share the port: on Linux a reusable UDP address would let a second
  // server bind the same port and steal half of the requests.
  if (fSocket->bind(host, port, QAbstractSocket::DontShareAddress)) return true;
  Reason = BindFailureReason(fSocket->error(), fSocket->errorString());
  return false;
}

std::string TQtUDPComponent::BindFailureReason(QAbstractSocket::SocketError error,
                                               const QString& qtText) {
  // Qt names the system's error in words of its own; the administrator
  // searches for the system's ("Address already in use").
  switch (error) {
    case QAbstractSocket::AddressInUseError:
      return std::make_error_code(std::errc::address_in_use).message();
    case QAbstractSocket::SocketAddressNotAvailableError:
      return std::make_error_code(std::errc::address_not_available).message();
    case QAbstractSocket::SocketAccessError:
      return std::make_error_code(std::errc::permission_denied).message();
    default: return qtText.isEmpty() ? "unknown error" : qtText.toStdString();
  }
}

bool TQtUDPComponent::Connected() const {
  return fSocket && fSocket->state() == QAbstractSocket::BoundState;
}

uint16_t TQtUDPComponent::LocalPort() const { return Connected() ? fSocket->localPort() : 0; }

bool TQtUDPComponent::DatagramWaiting() const { return fSocket && fSocket->hasPendingDatagrams(); }

std::string TQtUDPComponent::DottedAddress(const QHostAddress& address) {
  if (address.isNull()) return "";
  bool isIPv4 = false;
  const quint32 ipv4 = address.toIPv4Address(&isIPv4);
  if (isIPv4) return QHostAddress(ipv4).toString().toStdString();
  return address.toString().toStdString();
}

void TQtUDPComponent::HandlePendingDatagrams() {
  // Re-entered from a nested event loop (a modal box in the handler): the
  // outer call delivers the new datagrams when the handler returns.
  if (fHandling) return;
  fHandling = true;
  QUdpSocket* socket = fSocket;
  // A bounded number per event, so that timers and windows get their turn
  // during a flood; the rest follow on a later turn. The event says that a
  // datagram waits, so the first is read without asking; each look for
  // another is a call to the system, and the last finds none.
  int handled = 0;
  do {
    if (handled++ == kMaxDatagramsPerEvent) {
      ScheduleHandling();
      break;
    }
    // Read at its own size: room for the largest datagram on every read
    // costs more in allocations than the call that asks for the size.
    const QNetworkDatagram datagram = socket->receiveDatagram();
    if (!datagram.isValid() || !OnReceive) continue;
    const QByteArray data = datagram.data();
    // The destination comes from IP_PKTINFO (Qt asks for it on every UDP
    // socket); a system that does not give it leaves it null.
    OnReceive(std::string(data.constData(), static_cast<size_t>(data.size())),
              DottedAddress(datagram.senderAddress()), static_cast<uint16_t>(datagram.senderPort()),
              DottedAddress(datagram.destinationAddress()));
  } while (socket == fSocket && socket->hasPendingDatagrams());
  fHandling = false;
}

void TQtUDPComponent::ScheduleHandling() {
  if (fHandlingScheduled) return;
  fHandlingScheduled = true;
  QTimer::singleShot(0, &fContext, [this] {
    fHandlingScheduled = false;
    HandlePendingDatagrams();
  });
}

int TQtUDPComponent::SendMessage(const std::string& text, const std::string& address, uint16_t port,
                                 const std::string& localAddress) {
  if (!Connected()) return 0;
  QHostAddress host;
  if (!host.setAddress(QString::fromStdString(address)) || port == 0) return 0;
  const qint64 sent = WriteFrom(text, host, port, localAddress);
  if (sent >= 0) return static_cast<int>(sent);
  ScheduleCanSend();
  return 0;
}

qint64 TQtUDPComponent::WriteFrom(const std::string& text, const QHostAddress& host, uint16_t port,
                                  const std::string& localAddress) {
  const qint64 size = static_cast<qint64>(text.size());
  QHostAddress source;
  // Only a unicast IPv4 address can be a source; anything else (none, the
  // wildcard, a multicast or the limited broadcast) is the system's choice.
  const bool choose = !localAddress.empty() &&
                      source.setAddress(QString::fromStdString(localAddress)) &&
                      source.protocol() == QAbstractSocket::IPv4Protocol &&
                      source != QHostAddress(QHostAddress::AnyIPv4) &&
                      source != QHostAddress(QHostAddress::Broadcast) && !source.isMulticast();
  if (choose && host.protocol() == QAbstractSocket::IPv4Protocol) {
    switch (SendFromSource(static_cast<intptr_t>(fSocket->socketDescriptor()), text,
                           host.toIPv4Address(), port, source.toIPv4Address())) {
      case TSourceSend::Sent: return size;
      case TSourceSend::WouldBlock: return -1;
      case TSourceSend::SourceRefused: break;  // sent below, from the system's choice
      case TSourceSend::Unsupported: {
        // Where Qt's own way works (WSASendMsg on Windows).
        QNetworkDatagram datagram(QByteArray(text.data(), size), host, port);
        datagram.setSender(source);
        const qint64 sent = fSocket->writeDatagram(datagram);
        if (sent >= 0) return sent;
        break;
      }
    }
  }
  return fSocket->writeDatagram(text.data(), size, host, port);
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
