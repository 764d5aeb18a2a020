// The stop request of a server on Windows is a named event, so that another
// process (the installer stopping the servers it replaces, `--stop`) can set
// it as Ctrl+C does. Its name carries the process id: servers of several
// data folders run side by side. What the door's Windows side shares about
// it.
#pragma once

#include <windows.h>

#include <string>

namespace vorelan::windows {

// The name of process AProcess's stop event: in the namespace every session
// shares (Global\, where a service's lives) or in the session's own (Local\,
// where it falls back when Global\ is refused).
std::wstring StopEventName(bool AGlobal, DWORD AProcess);

// Sets this process's own stop request, as the service manager's stop does.
// False while none is installed (InstallStopRequests).
bool SetOwnStopRequest();

}  // namespace vorelan::windows
