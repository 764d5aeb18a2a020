// Sending one datagram from a chosen local address on a socket bound to
// every interface, so that a reply leaves from the address its request was
// sent to. Where the system has IP_PKTINFO the datagram is sent with sendmsg,
// the source in ipi_spec_dst (Linux and the BSDs ignore ipi_addr on sending).
#pragma once

#include <cstdint>
#include <string>

namespace vorelan {

enum class TSourceSend {
  Sent,
  WouldBlock,     // the socket cannot take it now; offer it again later
  SourceRefused,  // the system will not send from that address (a broadcast)
  Unsupported,    // no way here: send it another way
};

// Sends Text to Destination:Port from Source (IPv4 addresses in host order)
// on the bound datagram socket whose native handle is Socket (a descriptor
// on POSIX, a SOCKET on Windows).
TSourceSend SendFromSource(std::intptr_t Socket, const std::string& Text, uint32_t Destination,
                           uint16_t Port, uint32_t Source);

}  // namespace vorelan
