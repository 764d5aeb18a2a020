// Stop requests on Windows: the console's control events (Ctrl+C,
// Ctrl+Break, closing the console, log-off and shut-down) set an event that
// the event loop waits on beside its messages. The system runs the handler
// on a thread of its own and, for the last three, ends the process as soon
// as the handler returns: so that handler waits there, doing nothing, while
// the loop saves the catalogue and the program exits (the system's own time
// limit, some seconds, bounds that wait).
#include "platform/os/stop_requests.h"

#include "platform/os/windows/handles.h"
#include "platform/os/windows/system_text.h"

namespace vorelan {

namespace {

// The one event of the process: the handler can reach nothing else.
HANDLE gStopEvent = nullptr;

BOOL WINAPI OnConsoleEvent(DWORD AEvent) {
  SetEvent(gStopEvent);
  if (AEvent == CTRL_C_EVENT || AEvent == CTRL_BREAK_EVENT) return TRUE;
  // The program's exit ends this wait.
  Sleep(INFINITE);
  return TRUE;
}

}  // namespace

bool InstallStopRequests(std::intptr_t& Handle, std::string& Reason) {
  if (gStopEvent == nullptr) {
    gStopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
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
