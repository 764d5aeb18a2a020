// A service manager's notify socket for the tests: an AF_UNIX datagram
// socket in a temporary folder of its own, named by NOTIFY_SOCKET (in this
// process's environment, which a started server inherits) while it lives.
#pragma once

#include <optional>
#include <string>

#include "tests/support/temp_dir.h"

namespace vorelan::testing {

class TNotifySocket {
 public:
  TNotifySocket();
  // Closes the socket and removes NOTIFY_SOCKET and the watchdog's variables.
  ~TNotifySocket();
  TNotifySocket(const TNotifySocket&) = delete;
  TNotifySocket& operator=(const TNotifySocket&) = delete;

  bool Bound() const { return fFd >= 0; }
  // The next state received ("READY=1" and the like), or nothing after TimeoutMs.
  std::optional<std::string> Next(int TimeoutMs);

 private:
  TTempDir fDir;
  int fFd = -1;
};

}  // namespace vorelan::testing
