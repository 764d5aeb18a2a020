// The server's datagram socket: bound to one IPv4 address (or every one) and
// never shared with another program, read without waiting, up to a batch of
// datagrams per call, each with the address it was sent to (IP_PKTINFO), so
// that its reply can leave from that address (SendFromSource). Addresses are
// IPv4 in host order.
//
// POSIX reads a batch with one call to the system (recvmmsg) and the event
// loop polls the descriptor; Windows reads one datagram per call (WSARecvMsg)
// and the Win32 port asks for the socket's events as window messages
// (WSAAsyncSelect on NativeHandle).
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
  bool IsOpen() const { return fHandle != kClosed; }
  // The descriptor (a SOCKET on Windows), for the event loop to watch; -1
  // when closed.
  std::intptr_t NativeHandle() const { return fHandle; }
  // The port bound (the system's choice for 0); 0 when closed.
  uint16_t LocalPort() const { return IsOpen() ? fPort : 0; }

  // Reads the datagrams waiting, at most kMaxBatch, without waiting for
  // any: how many were read (0 when none waits or the socket is closed).
  int ReceiveSome();
  const TReceivedDatagram& Received(int Index) const;
  // Whether a datagram waits to be read.
  bool DatagramWaiting() const;
  // Sends one datagram from the address the system chooses. False when the
  // socket cannot take it now or the system refused it: offer it again a
  // little later.
  bool Send(std::string_view Text, uint32_t Destination, uint16_t Port);

 private:
  // The batch's room and what each system keeps beside the socket.
  struct TBatch;
  // INVALID_SOCKET on Windows too, as a signed number.
  static constexpr std::intptr_t kClosed = -1;
  std::intptr_t fHandle = kClosed;
  uint16_t fPort = 0;
  std::unique_ptr<TBatch> fBatch;
};

// An address in dotted form ("192.168.1.20").
std::string DottedIPv4(uint32_t Address);

}  // namespace vorelan
