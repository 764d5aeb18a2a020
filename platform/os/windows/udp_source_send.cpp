// Sending from a chosen local address on Windows: WSASendMsg with
// IP_PKTINFO, whose ipi_addr Windows takes as the source address.
#include "platform/os/udp_source_send.h"

#include <mswsock.h>

#include <cstring>

#include "platform/os/windows/winsock.h"

namespace vorelan {

TSourceSend SendFromSource(std::intptr_t Socket, const std::string& Text, uint32_t Destination,
                           uint16_t Port, uint32_t Source) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(Port);
  to.sin_addr.s_addr = htonl(Destination);

  WSABUF data{static_cast<ULONG>(Text.size()), const_cast<char*>(Text.data())};
  alignas(WSACMSGHDR) char control[WSA_CMSG_SPACE(sizeof(IN_PKTINFO))] = {};
  WSAMSG message{};
  message.name = reinterpret_cast<sockaddr*>(&to);
  message.namelen = sizeof to;
  message.lpBuffers = &data;
  message.dwBufferCount = 1;
  message.Control.buf = control;
  message.Control.len = sizeof control;

  WSACMSGHDR* header = WSA_CMSG_FIRSTHDR(&message);
  header->cmsg_level = IPPROTO_IP;
  header->cmsg_type = IP_PKTINFO;
  header->cmsg_len = WSA_CMSG_LEN(sizeof(IN_PKTINFO));
  IN_PKTINFO info{};
  info.ipi_addr.s_addr = htonl(Source);
  std::memcpy(WSA_CMSG_DATA(header), &info, sizeof info);

  DWORD sent = 0;
  if (WSASendMsg(static_cast<SOCKET>(Socket), &message, 0, &sent, nullptr, nullptr) == 0) {
    return TSourceSend::Sent;
  }
  switch (WSAGetLastError()) {
    case WSAEWOULDBLOCK:
    case WSAENOBUFS: return TSourceSend::WouldBlock;
    case WSAEOPNOTSUPP:
    case WSAEINVAL: return TSourceSend::Unsupported;
    // Not an address this machine can send from, or a failure the plain
    // send will meet and report.
    default: return TSourceSend::SourceRefused;
  }
}

}  // namespace vorelan
