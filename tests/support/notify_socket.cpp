/*
 * Plays the receiving end of a service manager's notify socket: the constructor binds it and
 * publishes its path, and Next reads one datagram per call. If binding fails, fFd is -1 and Next
 * returns nothing at once.
 */
#include "tests/support/notify_socket.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>

namespace vorelan::testing {

TNotifySocket::TNotifySocket() {
  const std::string path = (fDir / "notify").string();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path must leave room for a final zero byte, which the zeroed structure supplies.
  if (path.size() >= sizeof address.sun_path) return;
  path.copy(address.sun_path, path.size());
  fFd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fFd < 0) return;
  if (bind(fFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fFd);
    fFd = -1;
    return;
  }
  setenv("NOTIFY_SOCKET", path.c_str(), 1);
}

TNotifySocket::~TNotifySocket() {
  unsetenv("NOTIFY_SOCKET");
  unsetenv("WATCHDOG_USEC");
  unsetenv("WATCHDOG_PID");
  if (fFd >= 0) close(fFd);
}

std::optional<std::string> TNotifySocket::Next(int TimeoutMs) {
  pollfd ready{fFd, POLLIN, 0};
  if (fFd < 0 || poll(&ready, 1, TimeoutMs) <= 0) return std::nullopt;
  char buffer[256];
  // A datagram longer than the buffer is cut to 256 bytes.
  const ssize_t n = recv(fFd, buffer, sizeof buffer, 0);
  if (n < 0) return std::nullopt;
  return std::string(buffer, static_cast<size_t>(n));
}

}  // namespace vorelan::testing
