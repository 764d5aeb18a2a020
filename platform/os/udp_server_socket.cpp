// What the server's socket does the same way on every system.
#include "platform/os/udp_server_socket.h"

namespace vorelan {

std::string DottedIPv4(uint32_t Address) {
  return std::to_string(Address >> 24) + '.' + std::to_string((Address >> 16) & 0xFF) + '.' +
         std::to_string((Address >> 8) & 0xFF) + '.' + std::to_string(Address & 0xFF);
}

}  // namespace vorelan
