// Stop requests on POSIX: SIGINT and SIGTERM each write a byte to a pipe
// whose reading end the event loop watches.
#include "platform/os/stop_requests.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vorelan {

namespace {

// The one pipe of the process: a signal handler can reach nothing else.
int gSignalPipe[2] = {-1, -1};

void OnStopSignal(int) {
  const int savedErrno = errno;
  const char byte = 1;
  [[maybe_unused]] ssize_t written = write(gSignalPipe[1], &byte, 1);
  errno = savedErrno;
}

}  // namespace

bool InstallStopRequests(std::intptr_t& Handle, std::string& Reason) {
  if (gSignalPipe[0] < 0 && pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    Reason = std::strerror(errno);
    return false;
  }
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  if (sigaction(SIGINT, &action, nullptr) != 0 || sigaction(SIGTERM, &action, nullptr) != 0) {
    Reason = std::strerror(errno);
    return false;
  }
  Handle = gSignalPipe[0];
  return true;
}

void ClearStopRequests(std::intptr_t Handle) {
  char bytes[16];
  while (read(static_cast<int>(Handle), bytes, sizeof bytes) > 0) {
  }
}

void FailWritesPastFileSizeLimit() { signal(SIGXFSZ, SIG_IGN); }

}  // namespace vorelan
