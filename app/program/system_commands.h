// What only some systems' programs do from the command line: on Windows the
// service (--install-service, --uninstall-service, --service) and the stop
// of every running server an installer needs (--stop). A platform without
// them (TServerPlatform::SystemCommands() null) has none of these options.
#pragma once

#include <functional>
#include <string>

namespace vorelan {

class TSystemCommands {
 public:
  virtual ~TSystemCommands() = default;

  // Each answers the program's exit status, having said what it did or why
  // it could not on stdout or stderr.

  // Registers the service serving ADataDir (a relative one from the current
  // folder).
  virtual int InstallService(const std::string& ADataDir) = 0;
  // Stops the service, its final save done, and removes it.
  virtual int UninstallService() = 0;
  // Asks every running server of this computer to stop as Ctrl+C does and
  // waits for their end.
  virtual int StopRunningServers() = 0;
  // Serves the service manager, running ABody (the headless server in
  // ADataDir) as its service; what it prints goes to the service's log.
  virtual int RunAsService(const std::string& ADataDir, const std::function<int()>& ABody) = 0;
};

}  // namespace vorelan
