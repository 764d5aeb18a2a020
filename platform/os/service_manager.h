// The service manager that started the process (systemd on Linux; none on
// Windows, where every call here does nothing): its notify protocol and its
// journal.
#pragma once

#include <chrono>

namespace vorelan {

// Sends one state of the notify protocol ("READY=1", "STOPPING=1",
// "WATCHDOG=1"). True once a service manager received it; false when none
// listens (no NOTIFY_SOCKET) or the sending failed.
bool NotifyServiceManager(const char* AState);

// The watchdog period the service manager allows (WatchdogSec), or zero
// when it keeps no watchdog on the process.
std::chrono::microseconds ServiceWatchdogPeriod();

// True when JOURNAL_STREAM names the device and inode ("dev:ino") of the
// file stderr is open on. A service manager sets it for the service it starts
// with its output in the journal; a program that inherits the variable but
// writes stderr elsewhere (a redirection, a pipe) is not in the journal.
bool StderrIsJournalStream();

}  // namespace vorelan
