// The service manager on Linux: libsystemd's notify calls, and stderr's
// device and inode against JOURNAL_STREAM.
#include "platform/os/service_manager.h"

#include <sys/stat.h>
#include <systemd/sd-daemon.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace vorelan {

// sd_notify answers > 0 once delivered, 0 without NOTIFY_SOCKET, < 0 on a
// failure. The environment is kept: the watchdog needs it on every step.
bool NotifyServiceManager(const char* AState) { return sd_notify(0, AState) > 0; }

std::chrono::microseconds ServiceWatchdogPeriod() {
  uint64_t periodUsec = 0;
  if (sd_watchdog_enabled(0, &periodUsec) <= 0) return {};
  return std::chrono::microseconds(periodUsec);
}

bool StderrIsJournalStream() {
  const char* value = std::getenv("JOURNAL_STREAM");
  if (!value || !*value) return false;
  uintmax_t device = 0, inode = 0;
  char rest = 0;
  if (std::sscanf(value, "%" SCNuMAX ":%" SCNuMAX "%c", &device, &inode, &rest) != 2) return false;
  struct stat info {};
  if (fstat(STDERR_FILENO, &info) != 0) return false;
  return static_cast<uintmax_t>(info.st_dev) == device &&
         static_cast<uintmax_t>(info.st_ino) == inode;
}

}  // namespace vorelan
