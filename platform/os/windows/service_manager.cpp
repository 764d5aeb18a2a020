// On Windows the service manager is the Service Control Manager, and only
// when the process runs as its service (system_service.h): the protocol's
// states become the service's states, and stderr is the service's log when
// it goes there. Without it the server simply runs, and its messages go to
// stderr and ./trace.txt.
#include "platform/os/service_manager.h"

#include <string_view>

#include "platform/os/windows/service_run.h"

namespace vorelan {

// The Service Control Manager has no state between "starting" and
// "running" in which it would send a stop: the service is running from its
// loop's first report (a status line, then "ready" once its port is
// bound), so that it can be stopped while it waits for its port.
bool NotifyServiceManager(const char* AState) {
  if (!windows::RunningAsService()) return false;
  const std::string_view state(AState);
  if (state == "STOPPING=1") {
    windows::ReportServiceStopping();
  } else if (state == "READY=1" || state.starts_with("STATUS=")) {
    windows::ReportServiceRunning();
  }
  return true;
}

std::chrono::microseconds ServiceWatchdogPeriod() { return {}; }

bool StderrIsJournalStream() { return windows::StderrIsServiceLog(); }

}  // namespace vorelan
