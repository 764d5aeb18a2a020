// The UDP client socket on Windows: Winsock, select for the timeout.
#include "platform/os/udp_client_socket.h"

#include "platform/os/windows/winsock.h"

namespace vorelan {

namespace {

using windows::SocketReason;

// The largest UDP datagram.
constexpr size_t kLargestDatagram = 65536;

sockaddr_in IPv4SocketAddress(uint32_t Address, uint16_t Port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(Address);
  address.sin_port = htons(Port);
  return address;
}

SOCKET Socket(std::intptr_t Handle) { return static_cast<SOCKET>(Handle); }

// Name lookups need Winsock started too; it stays started while this lives.
class TWinsockUse {
 public:
  TWinsockUse() { fStarted = windows::StartWinsock(fReason); }
  // Winsock counts its starts, so only a start that succeeded is given back; an open
  // TUdpClientSocket holds a start of its own and is not disturbed.
  ~TWinsockUse() {
    if (fStarted) WSACleanup();
  }
  bool Started(std::string& Reason) const {
    if (!fStarted) Reason = fReason;
    return fStarted;
  }

 private:
  bool fStarted = false;
  std::string fReason;
};

}  // namespace

// Takes the first IPv4 address of the answer, in host order. Address is left untouched on failure.
bool ResolveIPv4Host(const std::string& AHost, uint32_t& Address, std::string& Reason) {
  const TWinsockUse winsock;
  if (!winsock.Started(Reason)) return false;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  const int rc = getaddrinfo(AHost.c_str(), nullptr, &hints, &found);
  if (rc != 0 || found == nullptr) {
    // getaddrinfo returns its error code directly, and on Windows these are Winsock codes that
    // SystemReason can word. A lookup that succeeds with an empty list is reported as host not
    // found.
    Reason = windows::SystemReason(static_cast<uint32_t>(rc != 0 ? rc : WSAHOST_NOT_FOUND));
    return false;
  }
  // The address is copied out before the list that holds it is freed.
  Address = ntohl(reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
  freeaddrinfo(found);
  return true;
}

bool ParseIPv4Address(const std::string& AText, uint32_t& Address) {
  const TWinsockUse winsock;
  in_addr parsed{};
  if (inet_pton(AF_INET, AText.c_str(), &parsed) != 1) return false;
  Address = ntohl(parsed.s_addr);
  return true;
}

// Gives back the Winsock start made by Open, after the socket is closed, since closesocket still
// needs Winsock running. An object whose Open failed or was never called has nothing to give back.
TUdpClientSocket::~TUdpClientSocket() {
  if (fHandle == -1) return;
  closesocket(Socket(fHandle));
  WSACleanup();
}

// On success the Winsock start is kept for as long as the socket lives. Expects an object with no
// socket yet, as fHandle is simply overwritten.
bool TUdpClientSocket::Open(std::string& Reason) {
  if (!windows::StartWinsock(Reason)) return false;
  const SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (s == INVALID_SOCKET) {
    // The reason is read before WSACleanup, which could change the last error.
    Reason = SocketReason();
    WSACleanup();
    return false;
  }
  fHandle = static_cast<std::intptr_t>(s);
  return true;
}

// Port 0 lets the system choose a free port, which LocalPort can then tell. Bind has to come
// before Connect, which would otherwise bind the socket itself.
bool TUdpClientSocket::Bind(uint32_t ALocalAddress, std::string& Reason) {
  const sockaddr_in local = IPv4SocketAddress(ALocalAddress, 0);
  if (bind(Socket(fHandle), reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0)
    return true;
  Reason = SocketReason();
  return false;
}

// Nothing is sent to the server: connecting a UDP socket fixes where Send goes and makes Receive
// take datagrams from that address and port alone. Success does not mean that anyone is listening.
bool TUdpClientSocket::Connect(uint32_t Address, uint16_t Port, std::string& Reason) {
  const sockaddr_in server = IPv4SocketAddress(Address, Port);
  if (connect(Socket(fHandle), reinterpret_cast<const sockaddr*>(&server), sizeof server) == 0)
    return true;
  Reason = SocketReason();
  return false;
}

bool TUdpClientSocket::Send(std::string_view Datagram, std::string& Reason) {
  if (send(Socket(fHandle), Datagram.data(), static_cast<int>(Datagram.size()), 0) != SOCKET_ERROR)
    return true;
  Reason = SocketReason();
  return false;
}

// Waits for one datagram, then reads it whole. Nothing means the wait or the read was cut short
// and may be tried again; Reason is set only for Failed. On a timeout Datagram keeps its former
// content.
TUdpClientSocket::TReceived TUdpClientSocket::Receive(std::string& Datagram, int TimeoutMs,
                                                      std::string& Reason) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(Socket(fHandle), &readable);
  // Split into seconds and microseconds: 1500 ms becomes 1 s and 500000 µs. A negative timeout
  // passes no limit at all to select, and 0 only looks.
  timeval wait{TimeoutMs / 1000, (TimeoutMs % 1000) * 1000};
  // Winsock ignores the first argument, which on POSIX is the highest descriptor plus one.
  const int ready = select(0, &readable, nullptr, nullptr, TimeoutMs < 0 ? nullptr : &wait);
  if (ready == SOCKET_ERROR && WSAGetLastError() == WSAEINTR) return TReceived::Nothing;
  if (ready <= 0) return TReceived::TimedOut;
  // recv writes into the string's own storage, so it is given full size first and cut to the
  // received length afterwards; a smaller buffer would make a longer datagram fail.
  Datagram.resize(kLargestDatagram);
  const int n = recv(Socket(fHandle), Datagram.data(), static_cast<int>(Datagram.size()), 0);
  if (n == SOCKET_ERROR) {
    const int error = WSAGetLastError();
    Datagram.clear();
    if (error == WSAEINTR || error == WSAEWOULDBLOCK) return TReceived::Nothing;
    // Windows reports the port-unreachable answer of a connected UDP
    // socket as a reset connection.
    if (error == WSAECONNRESET || error == WSAECONNREFUSED) return TReceived::Refused;
    Reason = windows::SystemReason(static_cast<uint32_t>(error));
    return TReceived::Failed;
  }
  // An empty datagram is valid in UDP: n is then 0 and the result is still Datagram, with an empty
  // string.
  Datagram.resize(static_cast<size_t>(n));
  return TReceived::Datagram;
}

// Returns 0 when the system cannot tell, as for a socket neither bound, connected nor sent from
// yet.
uint16_t TUdpClientSocket::LocalPort() const {
  sockaddr_in local{};
  int length = sizeof local;
  if (getsockname(Socket(fHandle), reinterpret_cast<sockaddr*>(&local), &length) != 0) return 0;
  return ntohs(local.sin_port);
}

}  // namespace vorelan
