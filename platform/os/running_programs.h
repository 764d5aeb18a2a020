// The other running copies of a program, asked to stop as their own stop
// requests do (stop_requests.h) and waited for: what an installer needs
// before it replaces or removes the program. Windows only: on Linux the
// package's scripts stop the service through systemd.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace vorelan {

struct TProgramStops {
  std::vector<uint32_t> Stopped;       // asked, and ended in time
  std::vector<uint32_t> StillRunning;  // still there when the time was up
};

// Asks every running process of one of the programs AFileNames
// ("vorelan-server.exe", the case aside), this one excepted, to stop, and
// waits up to ATimeout for all of them to end. One that has not made its
// stop request yet (it is still starting) is asked again until it has.
TProgramStops StopRunningPrograms(const std::vector<std::string>& AFileNames,
                                  std::chrono::milliseconds ATimeout);

}  // namespace vorelan
