// A UDP client socket over IPv4: one request sent to one server and its
// reply awaited, as vorelan-client does. Addresses are IPv4 in host order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vorelan {

// Resolves AHost (a name or a dotted address) to an IPv4 address. False
// with the resolver's Reason.
bool ResolveIPv4Host(const std::string& AHost, uint32_t& Address, std::string& Reason);
// Reads a dotted IPv4 address ("127.0.0.2"). False when AText is not one.
bool ParseIPv4Address(const std::string& AText, uint32_t& Address);

class TUdpClientSocket {
 public:
  enum class TReceived {
    Datagram,  // Datagram holds one whole datagram
    Nothing,   // interrupted before anything came: wait again for what is left
    TimedOut,  // nothing within the time given
    Refused,   // the server's port is closed (no server there)
    Failed,    // Reason says why
  };

  TUdpClientSocket() = default;
  ~TUdpClientSocket();
  TUdpClientSocket(const TUdpClientSocket&) = delete;
  TUdpClientSocket& operator=(const TUdpClientSocket&) = delete;

  // Creates the socket. False with the system's Reason. Every call below
  // REQUIRES: Open succeeded.
  bool Open(std::string& Reason);
  // Sends from ALocalAddress (a port the system chooses).
  bool Bind(uint32_t ALocalAddress, std::string& Reason);
  // Sends to and receives from Address:Port only; a closed port there is
  // then told by Receive (Refused) instead of waiting for the timeout.
  bool Connect(uint32_t Address, uint16_t Port, std::string& Reason);
  // Sends one datagram to the connected address.
  bool Send(std::string_view Datagram, std::string& Reason);
  // Waits up to TimeoutMs for one datagram.
  TReceived Receive(std::string& Datagram, int TimeoutMs, std::string& Reason);
  // The local port the socket sends from; 0 before one is chosen.
  uint16_t LocalPort() const;

 private:
  // A descriptor on POSIX, a SOCKET on Windows.
  std::intptr_t fHandle = -1;
};

}  // namespace vorelan
