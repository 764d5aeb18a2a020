// What the door's Windows side knows of the service the process runs as
// (system_service.h): the service manager's notify calls
// (service_manager.cpp) and the stop requests (stop_requests.cpp) act on it.
#pragma once

namespace vorelan::windows {

// Whether the process runs as a service the service manager started.
bool RunningAsService();

// The service's loop turns: it is running and takes stop requests.
void ReportServiceRunning();
// The final save has begun: the service is stopping.
void ReportServiceStopping();

// Whether stdout and stderr go to the service's log, which files each line
// at the priority its "<N>" prefix gives.
bool StderrIsServiceLog();

}  // namespace vorelan::windows
