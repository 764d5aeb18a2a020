// The server's datagram socket on POSIX: recvmmsg with IP_PKTINFO, so that
// a request costs the system one call to read it (and none to ask whether
// another waits: the event loop's poll tells).
#include "platform/os/udp_server_socket.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace vorelan {

namespace {

// Room for the largest datagram IPv4 carries (65,535 bytes less headers).
constexpr size_t kDatagramRoom = 65536;

int Fd(std::intptr_t Handle) { return static_cast<int>(Handle); }

std::string SystemReason(int Err) { return std::generic_category().message(Err); }

}  // namespace

struct TUdpServerSocket::TBatch {
  // Left uninitialised: only the pages the datagrams fill are ever touched.
  std::unique_ptr<char[]> Room{new char[kDatagramRoom * kMaxBatch]};
  mmsghdr Headers[kMaxBatch] = {};
  iovec Data[kMaxBatch] = {};
  sockaddr_in Senders[kMaxBatch] = {};
  alignas(cmsghdr) char Control[kMaxBatch][CMSG_SPACE(sizeof(in_pktinfo))] = {};
  TReceivedDatagram Received[kMaxBatch];
};

TUdpServerSocket::TUdpServerSocket() : fBatch(std::make_unique<TBatch>()) {}

TUdpServerSocket::~TUdpServerSocket() { Close(); }

void TUdpServerSocket::Close() {
  if (fHandle >= 0) ::close(Fd(fHandle));
  fHandle = -1;
}

bool TUdpServerSocket::Bind(uint32_t Address, uint16_t Port, std::string& Reason) {
  Close();
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    Reason = SystemReason(errno);
    return false;
  }
  // Each datagram then tells the address it was sent to.
  const int on = 1;
  ::setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
  // No SO_REUSEADDR: on Linux a shared UDP port would let a second server
  // bind it too and take half of the requests.
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(Port);
  at.sin_addr.s_addr = htonl(Address);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0) {
    Reason = SystemReason(errno);
    ::close(fd);
    return false;
  }
  fHandle = fd;
  // Asked once: the port never changes while the socket is bound.
  sockaddr_in bound{};
  socklen_t size = sizeof bound;
  fPort = ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &size) == 0 ? ntohs(bound.sin_port)
                                                                             : Port;
  return true;
}

int TUdpServerSocket::ReceiveSome() {
  if (fHandle < 0) return 0;
  TBatch& batch = *fBatch;
  for (int i = 0; i < kMaxBatch; ++i) {
    batch.Data[i] = {batch.Room.get() + static_cast<size_t>(i) * kDatagramRoom, kDatagramRoom};
    msghdr& message = batch.Headers[i].msg_hdr;
    message = {};
    message.msg_name = &batch.Senders[i];
    message.msg_namelen = sizeof batch.Senders[i];
    message.msg_iov = &batch.Data[i];
    message.msg_iovlen = 1;
    message.msg_control = batch.Control[i];
    message.msg_controllen = sizeof batch.Control[i];
    batch.Headers[i].msg_len = 0;
  }
  int count;
  do {
    count = ::recvmmsg(Fd(fHandle), batch.Headers, kMaxBatch, MSG_DONTWAIT, nullptr);
  } while (count < 0 && errno == EINTR);
  // None waiting, or an error the socket kept for this read (an earlier
  // send refused by its destination): the next read finds the datagrams.
  if (count <= 0) return 0;
  for (int i = 0; i < count; ++i) {
    msghdr& message = batch.Headers[i].msg_hdr;
    TReceivedDatagram& received = batch.Received[i];
    received = {};
    received.Data = {static_cast<const char*>(batch.Data[i].iov_base), batch.Headers[i].msg_len};
    if (message.msg_namelen >= sizeof(sockaddr_in) && batch.Senders[i].sin_family == AF_INET) {
      received.From = ntohl(batch.Senders[i].sin_addr.s_addr);
      received.FromPort = ntohs(batch.Senders[i].sin_port);
    }
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
         header = CMSG_NXTHDR(&message, header)) {
      if (header->cmsg_level == IPPROTO_IP && header->cmsg_type == IP_PKTINFO) {
        in_pktinfo info{};
        std::memcpy(&info, CMSG_DATA(header), sizeof info);
        received.Destination = ntohl(info.ipi_addr.s_addr);
      }
    }
  }
  return count;
}

const TReceivedDatagram& TUdpServerSocket::Received(int Index) const {
  return fBatch->Received[Index];
}

bool TUdpServerSocket::DatagramWaiting() const {
  if (fHandle < 0) return false;
  pollfd watched{Fd(fHandle), POLLIN, 0};
  return ::poll(&watched, 1, 0) > 0 && (watched.revents & POLLIN) != 0;
}

bool TUdpServerSocket::Send(std::string_view Text, uint32_t Destination, uint16_t Port) {
  if (fHandle < 0) return false;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(Port);
  to.sin_addr.s_addr = htonl(Destination);
  ssize_t sent;
  do {
    sent = ::sendto(Fd(fHandle), Text.data(), Text.size(), MSG_DONTWAIT,
                    reinterpret_cast<const sockaddr*>(&to), sizeof to);
  } while (sent < 0 && errno == EINTR);
  return sent == static_cast<ssize_t>(Text.size());
}

}  // namespace vorelan
