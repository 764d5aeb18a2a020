// The server's datagram socket on Windows: Winsock, each datagram read with
// WSARecvMsg for the address it was sent to, the socket non-blocking so that
// a read never waits (the Win32 port's WSAAsyncSelect keeps it so).
#include "platform/os/udp_server_socket.h"

#include <mswsock.h>

#include <cstring>

#include "platform/os/windows/winsock.h"

namespace vorelan {

namespace {

// Room for the largest datagram IPv4 carries (65,535 bytes less headers).
constexpr size_t kDatagramRoom = 65536;

SOCKET Socket(std::intptr_t Handle) { return static_cast<SOCKET>(Handle); }

// The texts administrators search for, the same as on Linux; the system's
// own for the rest.
std::string BindFailureReason(int Error) {
  switch (Error) {
    case WSAEADDRINUSE: return "Address already in use";
    case WSAEADDRNOTAVAIL: return "Cannot assign requested address";
    case WSAEACCES: return "Permission denied";
    default: return windows::SystemReason(static_cast<uint32_t>(Error));
  }
}

// One datagram read into Room, its sender and destination into Received;
// false when none could be read.
bool ReadOne(SOCKET Handle, LPFN_WSARECVMSG ReceiveMessage, char* Room,
             TReceivedDatagram& Received) {
  sockaddr_in from{};
  DWORD length = 0;
  Received = {};
  if (ReceiveMessage != nullptr) {
    WSABUF data{static_cast<ULONG>(kDatagramRoom), Room};
    alignas(WSACMSGHDR) char control[WSA_CMSG_SPACE(sizeof(IN_PKTINFO))] = {};
    WSAMSG message{};
    message.name = reinterpret_cast<sockaddr*>(&from);
    message.namelen = sizeof from;
    message.lpBuffers = &data;
    message.dwBufferCount = 1;
    message.Control.buf = control;
    message.Control.len = sizeof control;
    if (ReceiveMessage(Handle, &message, &length, nullptr, nullptr) != 0) return false;
    for (WSACMSGHDR* header = WSA_CMSG_FIRSTHDR(&message); header != nullptr;
         header = WSA_CMSG_NXTHDR(&message, header)) {
      if (header->cmsg_level == IPPROTO_IP && header->cmsg_type == IP_PKTINFO) {
        IN_PKTINFO info{};
        std::memcpy(&info, WSA_CMSG_DATA(header), sizeof info);
        Received.Destination = ntohl(info.ipi_addr.s_addr);
      }
    }
  } else {
    int size = sizeof from;
    const int got = recvfrom(Handle, Room, static_cast<int>(kDatagramRoom), 0,
                             reinterpret_cast<sockaddr*>(&from), &size);
    if (got == SOCKET_ERROR) return false;
    length = static_cast<DWORD>(got);
  }
  Received.Data = {Room, length};
  if (from.sin_family == AF_INET) {
    Received.From = ntohl(from.sin_addr.s_addr);
    Received.FromPort = ntohs(from.sin_port);
  }
  return true;
}

}  // namespace

struct TUdpServerSocket::TBatch {
  // Left uninitialised: only the pages the datagrams fill are ever touched.
  std::unique_ptr<char[]> Room{new char[kDatagramRoom * kMaxBatch]};
  TReceivedDatagram Received[kMaxBatch];
  // Reads a datagram with the address it came to; null where the system
  // has it not (the sender's address alone is then read).
  LPFN_WSARECVMSG ReceiveMessage = nullptr;
};

TUdpServerSocket::TUdpServerSocket() : fBatch(std::make_unique<TBatch>()) {}

TUdpServerSocket::~TUdpServerSocket() { Close(); }

void TUdpServerSocket::Close() {
  if (fHandle == kClosed) return;
  closesocket(Socket(fHandle));
  fHandle = kClosed;
  // Each bound socket holds one start of Winsock (the system counts them).
  WSACleanup();
}

bool TUdpServerSocket::Bind(uint32_t Address, uint16_t Port, std::string& Reason) {
  Close();
  if (!windows::StartWinsock(Reason)) return false;
  const SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  const auto fail = [&](int Error) {
    Reason = BindFailureReason(Error);
    if (s != INVALID_SOCKET) closesocket(s);
    WSACleanup();
    return false;
  };
  if (s == INVALID_SOCKET) return fail(WSAGetLastError());
  // Never share the port: a second server must fail to start, not take
  // half of the requests.
  const BOOL on = TRUE, off = FALSE;
  setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof on);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(Port);
  at.sin_addr.s_addr = htonl(Address);
  if (bind(s, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0) {
    return fail(WSAGetLastError());
  }
  // A client gone away leaves an ICMP "port unreachable" that Windows would
  // report on the next read as a reset, for a socket that has no
  // connection: ignored, as Linux does for an unconnected socket.
  DWORD returned = 0;
  WSAIoctl(s, SIO_UDP_CONNRESET, const_cast<BOOL*>(&off), sizeof off, nullptr, 0, &returned,
           nullptr, nullptr);
  // Each datagram then tells the address it was sent to.
  setsockopt(s, IPPROTO_IP, IP_PKTINFO, reinterpret_cast<const char*>(&on), sizeof on);
  GUID receiveMessage = WSAID_WSARECVMSG;
  fBatch->ReceiveMessage = nullptr;
  if (WSAIoctl(s, SIO_GET_EXTENSION_FUNCTION_POINTER, &receiveMessage, sizeof receiveMessage,
               &fBatch->ReceiveMessage, sizeof fBatch->ReceiveMessage, &returned, nullptr,
               nullptr) != 0) {
    fBatch->ReceiveMessage = nullptr;
  }
  u_long nonBlocking = 1;
  if (ioctlsocket(s, FIONBIO, &nonBlocking) != 0) return fail(WSAGetLastError());
  fHandle = static_cast<std::intptr_t>(s);
  // Asked once: the port never changes while the socket is bound.
  sockaddr_in bound{};
  int size = sizeof bound;
  fPort = getsockname(s, reinterpret_cast<sockaddr*>(&bound), &size) == 0 ? ntohs(bound.sin_port)
                                                                          : Port;
  return true;
}

int TUdpServerSocket::ReceiveSome() {
  if (fHandle == kClosed) return 0;
  TBatch& batch = *fBatch;
  int count = 0;
  // A few reports of an earlier send's refusal are stepped over where the
  // system ignores SIO_UDP_CONNRESET; the datagrams behind them are read.
  int refusals = 0;
  while (count < kMaxBatch) {
    char* room = batch.Room.get() + static_cast<size_t>(count) * kDatagramRoom;
    if (ReadOne(Socket(fHandle), batch.ReceiveMessage, room, batch.Received[count])) {
      ++count;
      continue;
    }
    if (WSAGetLastError() == WSAECONNRESET && ++refusals <= kMaxBatch) continue;
    // None waiting (WSAEWOULDBLOCK), or a failure of this read: the next
    // event reads what is left.
    break;
  }
  return count;
}

const TReceivedDatagram& TUdpServerSocket::Received(int Index) const {
  return fBatch->Received[Index];
}

bool TUdpServerSocket::DatagramWaiting() const {
  if (fHandle == kClosed) return false;
  // select, not FIONREAD: an empty datagram waiting has no bytes to count.
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(Socket(fHandle), &readable);
  timeval now{0, 0};
  return select(0, &readable, nullptr, nullptr, &now) > 0;
}

bool TUdpServerSocket::Send(std::string_view Text, uint32_t Destination, uint16_t Port) {
  if (fHandle == kClosed) return false;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(Port);
  to.sin_addr.s_addr = htonl(Destination);
  const int sent = sendto(Socket(fHandle), Text.data(), static_cast<int>(Text.size()), 0,
                          reinterpret_cast<const sockaddr*>(&to), sizeof to);
  return sent == static_cast<int>(Text.size());
}

}  // namespace vorelan
