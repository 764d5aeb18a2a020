#include "app/win32/win32_system_commands.h"

#include <windows.h>

#include <chrono>
#include <cstdio>

#include "app/win32/running_server_sign.h"
#include "app/win32/windows_program_files.h"
#include "log/ltrace_unit.h"
#include "platform/os/file_system.h"
#include "platform/os/running_programs.h"
#include "platform/os/system_service.h"
#include "platform/win32/win32_application.h"

namespace vorelan {

namespace {

// Long enough for the final save of a large catalogue on a slow disk.
constexpr std::chrono::seconds kStopTimeout{60};

void Say(const std::string& AText) {
  std::fputs(("vorelan-server: " + AText + "\n").c_str(), stdout);
  std::fflush(stdout);
}

void SayFailure(const std::string& AText) {
  M->PrintOnStderr(TMessenger::TStderrPriority::Error, "vorelan-server: " + AText);
}

bool IsFolder(const std::string& AName) {
  TFileIdentity identity;
  return SystemFileSystem().IdentityOf(AName, identity) && identity.Folder;
}

// The program the service runs: the one with windows beside this one (it
// needs no console), else this one.
std::string ServiceProgram() {
  const std::string self = Win32ExecutablePath();
  const size_t slash = self.find_last_of("\\/");
  const std::string beside =
      (slash == std::string::npos ? std::string() : self.substr(0, slash + 1)) +
      CONST_WINDOWED_PROGRAM_FILE;
  TFileIdentity identity;
  return SystemFileSystem().IdentityOf(beside, identity) ? beside : self;
}

std::string ProcessList(const std::vector<uint32_t>& AIds) {
  std::string list;
  for (const uint32_t id : AIds) list += (list.empty() ? "" : ", ") + std::to_string(id);
  return list;
}

}  // namespace

int TWin32SystemCommands::InstallService(const std::string& ADataDir) {
  const std::string folder = Win32FullPath(ADataDir);
  if (!IsFolder(folder)) {
    SayFailure("cannot install the service " + std::string(CONST_SERVICE_NAME) +
               ": the data folder " + folder + " does not exist");
    return 1;
  }
  const TServiceRegistration service{CONST_SERVICE_NAME,
                                     CONST_SERVICE_DISPLAY_NAME,
                                     CONST_SERVICE_DESCRIPTION,
                                     ServiceProgram(),
                                     {"--service", "-C", folder}};
  std::string reason;
  if (!RegisterSystemService(service, reason)) {
    SayFailure("cannot install the service " + std::string(CONST_SERVICE_NAME) +
               " (an administrator's command prompt can): " + reason);
    return 1;
  }
  Say("the service " + std::string(CONST_SERVICE_NAME) + " (\"" + CONST_SERVICE_DISPLAY_NAME +
      "\") is installed: it starts with Windows and serves " + folder +
      "; start it now with: net start " + CONST_SERVICE_NAME);
  const std::string data = folder + "\\Data";
  if (!IsFolder(data)) {
    M->PrintOnStderr(TMessenger::TStderrPriority::Warning,
                     "vorelan-server: " + data +
                         " does not exist yet: the service cannot start until it does "
                         "(vorelan-server -C \"" +
                         folder + "\" --init makes an empty one)");
  }
  return 0;
}

int TWin32SystemCommands::UninstallService() {
  bool absent = false;
  std::string reason;
  if (!RemoveSystemService(CONST_SERVICE_NAME, kStopTimeout, absent, reason)) {
    SayFailure("cannot remove the service " + std::string(CONST_SERVICE_NAME) +
               " (an administrator's command prompt can): " + reason);
    return 1;
  }
  Say(absent ? "there is no service " + std::string(CONST_SERVICE_NAME) + ": nothing to remove"
             : "the service " + std::string(CONST_SERVICE_NAME) + " is stopped and removed");
  return 0;
}

int TWin32SystemCommands::StopRunningServers() {
  const TProgramStops stops =
      StopRunningPrograms({CONST_WINDOWED_PROGRAM_FILE, CONST_CONSOLE_PROGRAM_FILE}, kStopTimeout);
  if (!stops.StillRunning.empty()) {
    SayFailure(std::to_string(stops.StillRunning.size()) + " server(s) still running after " +
               std::to_string(kStopTimeout.count()) + " s (process " +
               ProcessList(stops.StillRunning) + ")");
    return 1;
  }
  Say(stops.Stopped.empty() ? "no Vorelan server is running"
                            : "stopped " + std::to_string(stops.Stopped.size()) +
                                  " server(s) (process " + ProcessList(stops.Stopped) + ")");
  return 0;
}

int TWin32SystemCommands::RunAsService(const std::string& ADataDir,
                                       const std::function<int()>& ABody) {
  const std::string log = Win32FullPath(ADataDir) + "\\" + CONST_SERVICE_LOG_FILE;
  std::string reason;
  const int status = RunAsSystemService(CONST_SERVICE_NAME, log, ABody, reason);
  if (status >= 0) return status;
  SayFailure(reason + " (--install-service registers it, net start " + CONST_SERVICE_NAME +
             " starts it)");
  return 1;
}

}  // namespace vorelan
