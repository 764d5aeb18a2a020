// Sending from a chosen local address on POSIX: sendmsg with IP_PKTINFO.
#include "platform/os/udp_source_send.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <cerrno>
#include <cstring>

namespace vorelan {

#if defined(IP_PKTINFO)

TSourceSend SendFromSource(std::intptr_t Socket, const std::string& Text, uint32_t Destination,
                           uint16_t Port, uint32_t Source) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(Port);
  to.sin_addr.s_addr = htonl(Destination);

  iovec data{const_cast<char*>(Text.data()), Text.size()};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
  msghdr message{};
  message.msg_name = &to;
  message.msg_namelen = sizeof to;
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;

  // ipi_spec_dst is the source address the reply takes; no interface is
  // forced, so the route decides where it leaves.
  cmsghdr* header = CMSG_FIRSTHDR(&message);
  header->cmsg_level = IPPROTO_IP;
  header->cmsg_type = IP_PKTINFO;
  header->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
  in_pktinfo info{};
  info.ipi_spec_dst.s_addr = htonl(Source);
  std::memcpy(CMSG_DATA(header), &info, sizeof info);

  for (;;) {
    if (sendmsg(static_cast<int>(Socket), &message, 0) >= 0) return TSourceSend::Sent;
    switch (errno) {
      case EINTR: continue;
      case EAGAIN:
#if EWOULDBLOCK != EAGAIN
      case EWOULDBLOCK:
#endif
      case ENOBUFS: return TSourceSend::WouldBlock;
      // Not an address this machine can send from (a broadcast address, one
      // that has gone), or a failure the plain send will meet and report.
      default: return TSourceSend::SourceRefused;
    }
  }
}

#else

TSourceSend SendFromSource(std::intptr_t, const std::string&, uint32_t, uint16_t, uint32_t) {
  return TSourceSend::Unsupported;
}

#endif

}  // namespace vorelan
