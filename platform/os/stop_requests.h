// Requests to stop the process from outside (SIGINT and SIGTERM on POSIX,
// the console's control events on Windows), turned into something an event
// loop waits on: the handler itself only marks the request, and the loop
// does the stopping, so nothing unsafe runs inside the handler.
#pragma once

#include <cstdint>
#include <string>

namespace vorelan {

// Installs the stop handlers once for the process. Handle: what an event
// loop waits on, ready (readable, on POSIX) once a stop is requested. False
// with the system's Reason.
bool InstallStopRequests(std::intptr_t& Handle, std::string& Reason);

// Takes the requests waiting on Handle, so that it is not ready again until
// the next one.
void ClearStopRequests(std::intptr_t Handle);

// A write past the file-size limit (ulimit -f) fails as a full disk does
// instead of ending the process.
void FailWritesPastFileSizeLimit();

}  // namespace vorelan
