// The Windows program's own commands: the service's registration and its
// run under the Service Control Manager, and the stop of every running
// server an installer asks for before it replaces the program.
#pragma once

#include "app/program/system_commands.h"

namespace vorelan {

class TWin32SystemCommands : public TSystemCommands {
 public:
  int InstallService(const std::string& ADataDir) override;
  int UninstallService() override;
  int StopRunningServers() override;
  int RunAsService(const std::string& ADataDir, const std::function<int()>& ABody) override;
};

}  // namespace vorelan
