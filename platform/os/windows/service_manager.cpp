// Windows has no service manager that speaks this protocol, and no journal:
// the server simply runs, and its messages go to stderr and ./trace.txt.
#include "platform/os/service_manager.h"

namespace vorelan {

bool NotifyServiceManager(const char*) { return false; }

std::chrono::microseconds ServiceWatchdogPeriod() { return {}; }

bool StderrIsJournalStream() { return false; }

}  // namespace vorelan
