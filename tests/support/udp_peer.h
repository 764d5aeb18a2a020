// A plain UDP socket on a loopback address, for the tests and benchmarks that
// talk to a socket datagram by datagram: a client of the real server, a peer
// of the Qt socket component, a stand-in server for the protocol client.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vorelan::testing {

class TUdpPeer {
 public:
  // Bound to LocalAddress on a port the system chooses, with a receive
  // buffer of at least ReceiveBufferBytes (room for a burst of replies).
  explicit TUdpPeer(const std::string& LocalAddress = "127.0.0.1",
                    int ReceiveBufferBytes = 1 << 20);
  ~TUdpPeer();
  TUdpPeer(const TUdpPeer&) = delete;
  TUdpPeer& operator=(const TUdpPeer&) = delete;

  // The socket is bound; false when LocalAddress cannot be used.
  bool Bound() const { return fBound; }
  // The local port the system chose.
  uint16_t Port() const { return fPort; }

  // Connects the socket to Address:ToPort, as a client that uses a connected
  // socket: from then on only datagrams from exactly that address and port
  // are received. False when it cannot.
  bool Connect(uint16_t ToPort, const std::string& Address = "127.0.0.1");
  // Sends one datagram to Address:ToPort; false when it did not leave whole.
  bool SendTo(uint16_t ToPort, const std::string& Datagram,
              const std::string& Address = "127.0.0.1");
  // The next datagram, waiting at most TimeoutMs (0: only one already
  // there); false when none came. FromPort, when given, gets its sender's
  // port.
  bool Receive(std::string& Datagram, int TimeoutMs, uint16_t* FromPort = nullptr);

 private:
  int fFd = -1;
  bool fBound = false;
  uint16_t fPort = 0;
  std::vector<char> fBuffer;
};

}  // namespace vorelan::testing
