// The program as a service of Windows' Service Control Manager: registered
// once by an administrator, then started by the system at boot, without
// anyone logged on, and restarted when it fails. Windows only: on Linux
// systemd runs the same program as it is (service_manager.h).
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace vorelan {

struct TServiceRegistration {
  std::string Name;         // the service's key ("VorelanServer"), for `net start`
  std::string DisplayName;  // what the Services console lists
  std::string Description;
  std::string Program;                 // the program's full path
  std::vector<std::string> Arguments;  // what the system starts it with
};

// Registers the service, or brings one registered already up to date: it
// starts with the system, runs as LocalSystem, and is restarted 5 s after
// each of its first three failures (an end without a stop, or a stop with
// an error status) within 10 minutes, then left stopped for the
// administrator to see. False with Reason.
bool RegisterSystemService(const TServiceRegistration& AService, std::string& Reason);

// Stops the service AName when it runs, waiting up to AStopTimeout for its
// end (its final save), and removes it. False with Reason; true, with
// AWasAbsent set, when there was no such service.
bool RemoveSystemService(const std::string& AName, std::chrono::milliseconds AStopTimeout,
                         bool& AWasAbsent, std::string& Reason);

// Serves the service manager as the service AName: ABody runs once the
// manager has connected (on a thread of its own, while this thread answers
// the manager), with stdout and stderr going to the log file ALogFile, each
// line timestamped; stop and shut-down requests come as the process's stop
// requests (stop_requests.h). The service counts as running from the first
// NotifyServiceManager of ABody's loop, and stopped with ABody's status
// (0, or the service-specific error ABody answered). Answers that status,
// or -1 with Reason when the process was not started by the service manager
// (a user ran it).
int RunAsSystemService(const std::string& AName, const std::string& ALogFile,
                       const std::function<int()>& ABody, std::string& Reason);

}  // namespace vorelan
