#include "platform/qt/qt_udp_component.h"

#include <QNetworkDatagram>
#include <QTimer>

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

bool TQtUDPComponent::Listen(uint16_t port, const std::string& address) {
  QHostAddress host;
  if (address == "0.0.0.0")
    host = QHostAddress(QHostAddress::AnyIPv4);
  else if (!host.setAddress(QString::fromStdString(address)))
    return false;
  // A fresh socket each time: a socket that failed or was closed cannot be
  // bound again reliably.
  CreateSocket();
  // Never share the port: on Linux a reusable UDP address would let a second
  // server bind the same port and steal half of the requests.
  return fSocket->bind(host, port, QAbstractSocket::DontShareAddress);
}

bool TQtUDPComponent::Connected() const {
  return fSocket && fSocket->state() == QAbstractSocket::BoundState;
}

uint16_t TQtUDPComponent::LocalPort() const { return Connected() ? fSocket->localPort() : 0; }

std::string TQtUDPComponent::DottedAddress(const QHostAddress& address) {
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
  // during a flood; the rest follow on a later turn.
  for (int handled = 0;
       handled < kMaxDatagramsPerEvent && socket == fSocket && socket->hasPendingDatagrams();
       ++handled) {
    const QNetworkDatagram datagram = socket->receiveDatagram();
    if (!datagram.isValid() || !OnReceive) continue;
    const QByteArray data = datagram.data();
    OnReceive(std::string(data.constData(), static_cast<size_t>(data.size())),
              DottedAddress(datagram.senderAddress()),
              static_cast<uint16_t>(datagram.senderPort()));
  }
  fHandling = false;
  if (socket == fSocket && socket->hasPendingDatagrams()) ScheduleHandling();
}

void TQtUDPComponent::ScheduleHandling() {
  if (fHandlingScheduled) return;
  fHandlingScheduled = true;
  QTimer::singleShot(0, &fContext, [this] {
    fHandlingScheduled = false;
    HandlePendingDatagrams();
  });
}

int TQtUDPComponent::SendMessage(const std::string& text, const std::string& address,
                                 uint16_t port) {
  if (!Connected()) return 0;
  QHostAddress host;
  if (!host.setAddress(QString::fromStdString(address)) || port == 0) return 0;
  const qint64 sent =
      fSocket->writeDatagram(text.data(), static_cast<qint64>(text.size()), host, port);
  if (sent >= 0) return static_cast<int>(sent);
  // Refused now (full buffer or a network error): tell the owner a little
  // later that it may offer the datagram again, as an event-driven socket
  // does when it becomes writable.
  if (!fCanSendScheduled) {
    fCanSendScheduled = true;
    QTimer::singleShot(kCanSendRetryMs, &fContext, [this] {
      fCanSendScheduled = false;
      if (OnCanSend) OnCanSend();
    });
  }
  return 0;
}

}  // namespace vorelan
