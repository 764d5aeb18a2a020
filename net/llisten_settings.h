// Where the server listens and whom it hears, as the settings give them.
#pragma once

#include <string>

#include "net/lallowed_clients.h"

namespace vorelan {

struct TListenSettings {
  // The local IPv4 address bound; "0.0.0.0" is every interface.
  std::string Address = "0.0.0.0";
  // The senders whose datagrams are read; the others are dropped unread.
  TAllowedClients AllowedClients;
};

}  // namespace vorelan
