// Stop requests on Windows: the console's control events (Ctrl+C,
// Ctrl+Break, closing the console, log-off and shut-down), the service
// manager's stop and another process's request (stop_event.h) all set one
// event that the event loop waits on beside its messages. The system runs
// the console's handler on a thread of its own and, for the last three of
// its events, ends the process as soon as the handler returns: so that
// handler waits there, doing nothing, while the loop saves the catalogue and
// the program exits (the system's own time limit, some seconds, bounds that
// wait).
#include "platform/os/stop_requests.h"

#include "platform/os/windows/handles.h"
#include "platform/os/windows/service_run.h"
#include "platform/os/windows/stop_event.h"
#include "platform/os/windows/system_text.h"

// After <windows.h> (handles.h), which it needs.
#include <sddl.h>

namespace vorelan {

namespace {

// The one event of the process: the console's handler can reach nothing
// else.
HANDLE gStopEvent = nullptr;

BOOL WINAPI OnConsoleEvent(DWORD AEvent) {
  // A service hears every user's log-off and the shut-down here too: its
  // stops come from the service manager instead.
  if (windows::RunningAsService()) return TRUE;
  SetEvent(gStopEvent);
  if (AEvent == CTRL_C_EVENT || AEvent == CTRL_BREAK_EVENT) return TRUE;
  // The program's exit ends this wait.
  Sleep(INFINITE);
  return TRUE;
}

// Who may set the event besides the system: administrators (an installer)
// always; the session's users too for a program they run, not for the
// service, whose stop the service manager keeps to administrators.
const wchar_t* StopEventAccess() {
  return windows::RunningAsService() ? L"D:(A;;GA;;;SY)(A;;GA;;;BA)"
                                     : L"D:(A;;GA;;;SY)(A;;GA;;;BA)(A;;GA;;;IU)";
}

// The named event, in the shared namespace where it can be, else in the
// session's, else without a name (Ctrl+C and the service's stop still work).
HANDLE MakeStopEvent() {
  SECURITY_ATTRIBUTES security{};
  security.nLength = sizeof security;
  void* descriptor = nullptr;
  if (ConvertStringSecurityDescriptorToSecurityDescriptorW(StopEventAccess(), SDDL_REVISION_1,
                                                           &descriptor, nullptr)) {
    security.lpSecurityDescriptor = descriptor;
  }
  HANDLE event = nullptr;
  for (const bool global : {true, false}) {
    const std::wstring name = windows::StopEventName(global, GetCurrentProcessId());
    event = CreateEventW(&security, TRUE, FALSE, name.c_str());
    if (event != nullptr) break;
  }
  if (event == nullptr) event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (descriptor != nullptr) LocalFree(descriptor);
  return event;
}

}  // namespace

namespace windows {

std::wstring StopEventName(bool AGlobal, DWORD AProcess) {
  return std::wstring(AGlobal ? L"Global\\" : L"Local\\") + L"VorelanServer.Stop." +
         std::to_wstring(AProcess);
}

bool SetOwnStopRequest() { return gStopEvent != nullptr && SetEvent(gStopEvent); }

}  // namespace windows

bool InstallStopRequests(std::intptr_t& Handle, std::string& Reason) {
  if (gStopEvent == nullptr) {
    gStopEvent = MakeStopEvent();
    if (gStopEvent == nullptr) {
      Reason = windows::LastReason();
      return false;
    }
  }
  if (!SetConsoleCtrlHandler(OnConsoleEvent, TRUE)) {
    Reason = windows::LastReason();
    return false;
  }
  Handle = windows::FromHandle(gStopEvent);
  return true;
}

void ClearStopRequests(std::intptr_t Handle) { ResetEvent(windows::ToHandle(Handle)); }

// Windows has no file-size limit that ends a process.
void FailWritesPastFileSizeLimit() {}

}  // namespace vorelan
