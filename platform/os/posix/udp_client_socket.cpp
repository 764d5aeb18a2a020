// The UDP client socket on POSIX: BSD sockets, poll for the timeout.
#include "platform/os/udp_client_socket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vorelan {

namespace {

// The largest UDP datagram.
constexpr size_t kLargestDatagram = 65536;

sockaddr_in IPv4SocketAddress(uint32_t Address, uint16_t Port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(Address);
  address.sin_port = htons(Port);
  return address;
}

}  // namespace

bool ResolveIPv4Host(const std::string& AHost, uint32_t& Address, std::string& Reason) {
  addrinfo hints{};
  // Limiting the family to AF_INET is what makes the cast to sockaddr_in below valid.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  const int rc = getaddrinfo(AHost.c_str(), nullptr, &hints, &found);
  if (rc != 0 || found == nullptr) {
    Reason = gai_strerror(rc);
    return false;
  }
  // Only the first address found is used. It is copied out before freeaddrinfo, which releases the
  // whole list it lives in.
  Address = ntohl(reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
  freeaddrinfo(found);
  return true;
}

bool ParseIPv4Address(const std::string& AText, uint32_t& Address) {
  in_addr parsed{};
  // inet_pton answers 1 only for a full four-part address, so "127.1" or a host name is turned
  // down and Address keeps its value.
  if (inet_pton(AF_INET, AText.c_str(), &parsed) != 1) return false;
  Address = ntohl(parsed.s_addr);
  return true;
}

TUdpClientSocket::~TUdpClientSocket() {
  if (fHandle >= 0) close(static_cast<int>(fHandle));
}

bool TUdpClientSocket::Open(std::string& Reason) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) {
    Reason = std::strerror(errno);
    return false;
  }
  fHandle = fd;
  return true;
}

bool TUdpClientSocket::Bind(uint32_t ALocalAddress, std::string& Reason) {
  // Port 0 leaves the choice of port to the system; LocalPort can then tell which one it took.
  const sockaddr_in local = IPv4SocketAddress(ALocalAddress, 0);
  if (bind(static_cast<int>(fHandle), reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0)
    return true;
  Reason = std::strerror(errno);
  return false;
}

bool TUdpClientSocket::Connect(uint32_t Address, uint16_t Port, std::string& Reason) {
  const sockaddr_in server = IPv4SocketAddress(Address, Port);
  // On a UDP socket this sends nothing: it records the peer, so success does not show that a
  // server is there.
  if (connect(static_cast<int>(fHandle), reinterpret_cast<const sockaddr*>(&server),
              sizeof server) == 0)
    return true;
  Reason = std::strerror(errno);
  return false;
}

bool TUdpClientSocket::Send(std::string_view Datagram, std::string& Reason) {
  // An empty datagram is sent with a result of 0, hence the test for >= 0.
  if (send(static_cast<int>(fHandle), Datagram.data(), Datagram.size(), 0) >= 0) return true;
  Reason = std::strerror(errno);
  return false;
}

TUdpClientSocket::TReceived TUdpClientSocket::Receive(std::string& Datagram, int TimeoutMs,
                                                      std::string& Reason) {
  pollfd p{static_cast<int>(fHandle), POLLIN, 0};
  const int ready = poll(&p, 1, TimeoutMs);
  // A signal cut the wait short. poll does not say how much time was left, so the caller has to
  // work out the timeout for its next call.
  if (ready < 0 && errno == EINTR) return TReceived::Nothing;
  if (ready <= 0) return TReceived::TimedOut;
  // Room must be made before reading: recv discards whatever part of a datagram does not fit the
  // buffer.
  Datagram.resize(kLargestDatagram);
  const ssize_t n = recv(static_cast<int>(fHandle), Datagram.data(), Datagram.size(), 0);
  if (n < 0) {
    // Saved before other calls can change errno, as the tests below depend on it.
    const int err = errno;
    Datagram.clear();
    if (err == EINTR || err == EAGAIN) return TReceived::Nothing;
    // The system reports here that an earlier Send on the connected socket met a closed port.
    if (err == ECONNREFUSED) return TReceived::Refused;
    Reason = std::strerror(err);
    return TReceived::Failed;
  }
  // Trims the buffer to what arrived. A length of 0 is a real, empty datagram, not the end of a
  // stream.
  Datagram.resize(static_cast<size_t>(n));
  return TReceived::Datagram;
}

uint16_t TUdpClientSocket::LocalPort() const {
  sockaddr_in local{};
  socklen_t length = sizeof local;
  // 0 stands both for a failed query and for a socket with no port yet.
  if (getsockname(static_cast<int>(fHandle), reinterpret_cast<sockaddr*>(&local), &length) != 0)
    return 0;
  return ntohs(local.sin_port);
}

}  // namespace vorelan
