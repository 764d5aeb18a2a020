// The server's datagram socket on POSIX systems: bound to one IPv4 address
// (or every one) and never shared with another program, read without
// waiting, several datagrams per call to the system, each with the address
// it was sent to (IP_PKTINFO), so that its reply can leave from that address
// (SendFromSource). Addresses are IPv4 in host order.
//
// The Win32 port has a socket of its own, driven by its window's messages.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vorelan {

// One datagram as ReceiveSome read it; Data stays valid until the next
// ReceiveSome or Close. Destination is 0 when the system did not tell it.
struct TReceivedDatagram {
  std::string_view Data;
  uint32_t From = 0;
  uint16_t FromPort = 0;
  uint32_t Destination = 0;
};

class TUdpServerSocket {
 public:
  // The most datagrams one ReceiveSome reads.
  static constexpr int kMaxBatch = 16;

  TUdpServerSocket();
  ~TUdpServerSocket();
  TUdpServerSocket(const TUdpServerSocket&) = delete;
  TUdpServerSocket& operator=(const TUdpServerSocket&) = delete;

  // Binds a new socket to Address:Port (a port the system chooses for 0),
  // closing the one held before. False with the system's Reason.
  bool Bind(uint32_t Address, uint16_t Port, std::string& Reason);
  void Close();
  bool IsOpen() const { return fHandle >= 0; }
  // The descriptor, for the event loop to watch; -1 when closed.
  std::intptr_t NativeHandle() const { return fHandle; }
  // The port bound (the system's choice for 0); 0 when closed.
  uint16_t LocalPort() const { return fHandle >= 0 ? fPort : 0; }

  // Reads the datagrams waiting, at most kMaxBatch, without waiting for
  // any: how many were read (0 when none waits or the socket is closed).
  int ReceiveSome();
  const TReceivedDatagram& Received(int Index) const;
  // Whether a datagram waits to be read.
  bool DatagramWaiting() const;
  // Sends one datagram from the address the system chooses. False when the
  // socket cannot take it now or the system refused it.
  bool Send(std::string_view Text, uint32_t Destination, uint16_t Port);

 private:
  struct TBatch;
  std::intptr_t fHandle = -1;
  uint16_t fPort = 0;
  std::unique_ptr<TBatch> fBatch;
};

// An address in dotted form ("192.168.1.20").
std::string DottedIPv4(uint32_t Address);

}  // namespace vorelan
