// A reply sent on the server's datagram socket from the address its request
// was sent to where that can be chosen, else from the system's choice: what
// every port's UDP component does with a datagram it is asked to send.
#pragma once

#include <cstdint>
#include <string>

#include "platform/os/udp_server_socket.h"

namespace vorelan {

// Sends Text to Destination:Port (host order) on Socket. From LocalAddress
// when MayChooseSource (a socket bound to one address sends from it anyway)
// and LocalAddress is a unicast IPv4 address (not empty, the wildcard, a
// multicast or the limited broadcast); from the system's choice otherwise,
// or when the system refuses that source or has no way to choose one. False
// when the socket cannot take it now: offer it again a little later.
bool SendReply(TUdpServerSocket& Socket, const std::string& Text, uint32_t Destination,
               uint16_t Port, const std::string& LocalAddress, bool MayChooseSource);

}  // namespace vorelan
