/*
 * Holds one IPv4 datagram socket for the life of the object and exchanges single datagrams with
 * other loopback sockets. The constructor binds to port 0, reads back the port the system picked
 * and only then marks the peer bound, so a test checks Bound() before it relies on Port(). Sending
 * and receiving share that descriptor, and each receive goes through the one buffer allocated at
 * construction, so two threads must not receive on the same peer at once.
 */
#include "tests/support/udp_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vorelan::testing {

namespace {

// Room for the largest UDP datagram.
constexpr size_t kMaxDatagram = 65536;

sockaddr_in LoopbackAddress(const std::string& Address, uint16_t Port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(Port);
  inet_pton(AF_INET, Address.c_str(), &addr.sin_addr);
  return addr;
}

}  // namespace

TUdpPeer::TUdpPeer(const std::string& LocalAddress, int ReceiveBufferBytes)
    : fBuffer(kMaxDatagram) {
  // Not inherited by a server the test starts: closing the peer must free
  // its port.
  fFd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fFd < 0) return;
  setsockopt(fFd, SOL_SOCKET, SO_RCVBUF, &ReceiveBufferBytes, sizeof ReceiveBufferBytes);
  sockaddr_in local = LoopbackAddress(LocalAddress, 0);
  if (bind(fFd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) return;
  socklen_t length = sizeof local;
  // Port 0 was passed to bind, so the number actually assigned is known only after asking the
  // socket for its address.
  if (getsockname(fFd, reinterpret_cast<sockaddr*>(&local), &length) != 0) return;
  fPort = ntohs(local.sin_port);
  fBound = true;
}

TUdpPeer::~TUdpPeer() {
  if (fFd >= 0) close(fFd);
}

bool TUdpPeer::Connect(uint16_t ToPort, const std::string& Address) {
  const sockaddr_in to = LoopbackAddress(Address, ToPort);
  return connect(fFd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
}

bool TUdpPeer::SendTo(uint16_t ToPort, const std::string& Datagram, const std::string& Address) {
  const sockaddr_in to = LoopbackAddress(Address, ToPort);
  return sendto(fFd, Datagram.data(), Datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                sizeof to) == static_cast<ssize_t>(Datagram.size());
}

bool TUdpPeer::Receive(std::string& Datagram, int TimeoutMs, uint16_t* FromPort) {
  pollfd pfd{fFd, POLLIN, 0};
  // Zero means the wait ran out and a negative result is an error; the caller sees false for both.
  if (poll(&pfd, 1, TimeoutMs) <= 0) return false;
  sockaddr_in from{};
  socklen_t length = sizeof from;
  const ssize_t n =
      recvfrom(fFd, fBuffer.data(), fBuffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
  if (n < 0) return false;
  // An empty datagram is valid in UDP: n is then 0, Datagram becomes "" and the result is still
  // true.
  Datagram.assign(fBuffer.data(), static_cast<size_t>(n));
  if (FromPort) *FromPort = ntohs(from.sin_port);
  return true;
}

}  // namespace vorelan::testing
