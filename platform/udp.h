// The UDP socket component: one bound datagram socket, driven by events
// delivered on the event-loop thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace vorelan {

class TLUDPComponent {
 public:
  virtual ~TLUDPComponent() = default;

  // Binds a UDP socket on `address` ("0.0.0.0": every IPv4 interface) and
  // `port` (0: a port chosen by the system). True on success; false with the
  // system's reason in Reason (e.g. "Address already in use"). A component
  // already listening closes its old socket first.
  virtual bool Listen(uint16_t port, const std::string& address, std::string& Reason) = 0;
  // The socket is bound and usable.
  virtual bool Connected() const = 0;
  // The port actually bound (useful after Listen(0, ...)); 0 when not bound.
  virtual uint16_t LocalPort() const = 0;
  // Another datagram has arrived and waits to be read (a burst goes on).
  virtual bool DatagramWaiting() const { return false; }

  // Sends `text` as one datagram to address:port, from `localAddress` (one
  // of this machine's addresses, as OnReceive gave it) so that the reply
  // leaves from the address the request was sent to; "" or an address that
  // cannot be a source (a broadcast) lets the system choose. Returns the
  // number of bytes accepted: text.size() when sent, 0 when nothing could be
  // sent now (the caller offers it again later).
  virtual int SendMessage(const std::string& text, const std::string& address, uint16_t port,
                          const std::string& localAddress) = 0;

  // One datagram has arrived, whole, with its sender's IPv4 address in dotted
  // decimal and port, and the local address it was sent to (dotted decimal;
  // "" when the system does not tell). Never called again before the
  // previous call returns. May be empty: the datagram is then read and
  // dropped.
  std::function<void(const std::string& Datagram, const std::string& SenderAddress,
                     uint16_t SenderPort, const std::string& LocalAddress)>
      OnReceive;
  // The socket can accept data again after a refused send. May be empty.
  std::function<void()> OnCanSend;
};

}  // namespace vorelan
