#include "platform/os/udp_reply.h"

#include "platform/os/udp_client_socket.h"
#include "platform/os/udp_source_send.h"

namespace vorelan {

namespace {

bool IsUnicastSource(const std::string& LocalAddress, uint32_t& Source) {
  return !LocalAddress.empty() && ParseIPv4Address(LocalAddress, Source) && Source != 0 &&
         Source != 0xFFFFFFFFu && (Source >> 28) != 0xE;
}

}  // namespace

bool SendReply(TUdpServerSocket& Socket, const std::string& Text, uint32_t Destination,
               uint16_t Port, const std::string& LocalAddress, bool MayChooseSource) {
  uint32_t source = 0;
  if (MayChooseSource && IsUnicastSource(LocalAddress, source)) {
    switch (SendFromSource(Socket.NativeHandle(), Text, Destination, Port, source)) {
      case TSourceSend::Sent: return true;
      case TSourceSend::WouldBlock: return false;
      // Sent below, from the system's choice.
      case TSourceSend::SourceRefused:
      case TSourceSend::Unsupported: break;
    }
  }
  return Socket.Send(Text, Destination, Port);
}

}  // namespace vorelan
