// The process as the Service Control Manager's service: the manager calls
// ServiceMain on a thread of its own once this thread has connected to it
// (StartServiceCtrlDispatcherW, which returns when the service has stopped),
// and its stop and shut-down requests come to Control on this thread.
#include <windows.h>

#include <atomic>
#include <mutex>

#include "platform/os/system_service.h"
#include "platform/os/windows/service_log.h"
#include "platform/os/windows/service_run.h"
#include "platform/os/windows/stop_event.h"
#include "platform/os/windows/system_text.h"

namespace vorelan {

namespace {

// How long the manager is told to wait for a start (the catalogue's load,
// the log's replay) or a stop (the final save) before it reports the
// service stuck.
constexpr DWORD kPendingWaitHint = 60000;

class TServiceRun {
 public:
  TServiceRun(std::wstring AName, std::string ALogFile, const std::function<int()>& ABody)
      : Name(std::move(AName)), LogFile(std::move(ALogFile)), Body(ABody) {}

  // The state the manager sees; the controls it may send follow from it.
  void Report(DWORD AState, int AStatus = 0) {
    const std::lock_guard<std::mutex> reporting(fReporting);
    // Once stopping, a late status line of the loop changes nothing.
    if (AState == SERVICE_RUNNING && fState.dwCurrentState != SERVICE_START_PENDING) return;
    if (AState == SERVICE_STOP_PENDING && fState.dwCurrentState == SERVICE_STOP_PENDING) {
      ++fState.dwCheckPoint;
    } else {
      fState.dwCheckPoint = AState == SERVICE_RUNNING || AState == SERVICE_STOPPED ? 0 : 1;
    }
    fState.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    fState.dwCurrentState = AState;
    fState.dwControlsAccepted =
        AState == SERVICE_RUNNING
            ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN | SERVICE_ACCEPT_PRESHUTDOWN
            : 0;
    fState.dwWaitHint =
        AState == SERVICE_RUNNING || AState == SERVICE_STOPPED ? 0 : kPendingWaitHint;
    fState.dwWin32ExitCode = AStatus == 0 ? NO_ERROR : ERROR_SERVICE_SPECIFIC_ERROR;
    fState.dwServiceSpecificExitCode = static_cast<DWORD>(AStatus);
    if (Handle != nullptr) SetServiceStatus(Handle, &fState);
  }

  const std::wstring Name;
  const std::string LogFile;
  const std::function<int()>& Body;
  // Set on the service's thread, read on any.
  std::atomic<SERVICE_STATUS_HANDLE> Handle = nullptr;
  windows::TServiceLog Log;
  int Status = 1;

 private:
  std::mutex fReporting;
  SERVICE_STATUS fState{};
};

// The manager calls ServiceMain without a context: the one service of the
// process is reached here, set before the manager is connected and cleared
// once it has let go.
std::atomic<TServiceRun*> gRun = nullptr;

DWORD WINAPI Control(DWORD AControl, DWORD, void*, void* AContext) {
  auto* run = static_cast<TServiceRun*>(AContext);
  switch (AControl) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
    case SERVICE_CONTROL_PRESHUTDOWN:
      // Said at once, as the manager expects; the loop then stops the
      // server as Ctrl+C does, with its final save.
      run->Report(SERVICE_STOP_PENDING);
      run->Log.Write("<6>the service " + windows::Utf8(run->Name) + " is asked to stop (" +
                     (AControl == SERVICE_CONTROL_STOP ? "a stop" : "the system's shut-down") +
                     ")");
      windows::SetOwnStopRequest();
      return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE: return NO_ERROR;
    default: return ERROR_CALL_NOT_IMPLEMENTED;
  }
}

void WINAPI ServiceMain(DWORD, LPWSTR*) {
  TServiceRun& run = *gRun.load();
  run.Handle = RegisterServiceCtrlHandlerExW(run.Name.c_str(), Control, &run);
  if (run.Handle == nullptr) return;
  run.Report(SERVICE_START_PENDING);
  const std::string name = windows::Utf8(run.Name);
  std::string reason;
  // Without its log the service still runs; the manager keeps its status.
  run.Log.Open(run.LogFile, reason);
  run.Log.Write("<6>the service " + name + " starts (process " +
                std::to_string(GetCurrentProcessId()) + ")");
  run.Status = run.Body();
  run.Log.Write((run.Status == 0 ? "<6>" : "<3>") + std::string("the service ") + name +
                " stops with status " + std::to_string(run.Status));
  run.Log.Close();
  run.Report(SERVICE_STOPPED, run.Status);
}

}  // namespace

namespace windows {

bool RunningAsService() {
  const TServiceRun* run = gRun;
  return run != nullptr && run->Handle != nullptr;
}

void ReportServiceRunning() {
  TServiceRun* run = gRun;
  if (run != nullptr) run->Report(SERVICE_RUNNING);
}

void ReportServiceStopping() {
  TServiceRun* run = gRun;
  if (run != nullptr) run->Report(SERVICE_STOP_PENDING);
}

bool StderrIsServiceLog() {
  const TServiceRun* run = gRun;
  return run != nullptr && run->Handle != nullptr && run->Log.IsOpen();
}

}  // namespace windows

int RunAsSystemService(const std::string& AName, const std::string& ALogFile,
                       const std::function<int()>& ABody, std::string& Reason) {
  // The service's thread may still be leaving SetServiceStatus when the
  // manager lets this thread go: the run is left to the process's end.
  auto* run = new TServiceRun(windows::Wide(AName), ALogFile, ABody);
  std::wstring name = run->Name;
  SERVICE_TABLE_ENTRYW table[] = {{name.data(), ServiceMain}, {nullptr, nullptr}};
  gRun = run;
  const bool served = StartServiceCtrlDispatcherW(table);
  const DWORD error = GetLastError();
  gRun = nullptr;
  if (served) return run->Status;
  Reason = error == ERROR_FAILED_SERVICE_CONTROLLER_CONNECT
               ? "only the Service Control Manager starts the service " + AName
               : windows::Failure("connexion au gestionnaire de services", error);
  return -1;
}

}  // namespace vorelan
