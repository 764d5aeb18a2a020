// The UDP request protocol as the server and its clients both speak it: the
// size of one part, the part envelope's keyword and the liveness probe.
// Header only, so the client program shares it without the communicator.
#pragma once

#include <cstddef>

namespace vorelan {

// The port a new installation listens on and the client sends to unless
// told another: one number for the settings --init writes, the package, the
// client and the documentation.
inline constexpr int CONST_DEFAULT_PORT = 47100;
// The largest piece of request or reply text carried by one datagram; a
// longer text travels in numbered parts "partiel;i;P;...".
inline constexpr int CONST_MESSAGE_MAX_SIZE = 20000;
// The first field of every part datagram.
inline constexpr const char* CONST_PART_KEYWORD = "partiel";
// The bare probe and its answer: a datagram "test" is answered "ok" at once.
inline constexpr const char* CONST_PROBE = "test";
inline constexpr const char* CONST_PROBE_REPLY = "ok";
// The largest UDP payload over IPv4: a longer datagram can never leave.
inline constexpr size_t CONST_UDP_MAX_PAYLOAD = 65507;
static_assert(CONST_MESSAGE_MAX_SIZE > 0 && size_t{CONST_MESSAGE_MAX_SIZE} < CONST_UDP_MAX_PAYLOAD,
              "a part's text fits one datagram");

}  // namespace vorelan
