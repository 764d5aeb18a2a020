// Where a reply goes: the client that sent the request, and the local
// address the request was sent to, which the reply leaves from ("": the
// system's choice). A client whose socket is connected to that address hears
// nothing from any other.
#pragma once

#include <cstdint>
#include <string>

namespace vorelan {

struct TReturnPath {
  std::string Address;
  uint16_t Port = 0;
  std::string LocalAddress;
};

}  // namespace vorelan
