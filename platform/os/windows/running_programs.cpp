// The other copies of a program on Windows: found in the system's list of
// processes, asked through their named stop event (stop_event.h), and
// waited for on their process handles, taken at once so that an id the
// system gives again to another process is never waited for.
#include "platform/os/running_programs.h"

#include <windows.h>

#include <tlhelp32.h>

#include <thread>

#include "platform/os/windows/stop_event.h"
#include "platform/os/windows/system_text.h"

namespace vorelan {

namespace {

struct TRunning {
  uint32_t Id = 0;
  HANDLE Process = nullptr;
  bool Asked = false;
};

bool SameName(const std::wstring& AName, const std::vector<std::wstring>& ANames) {
  for (const std::wstring& name : ANames) {
    if (CompareStringOrdinal(AName.c_str(), -1, name.c_str(), -1, TRUE) == CSTR_EQUAL) return true;
  }
  return false;
}

std::vector<TRunning> RunningCopies(const std::vector<std::string>& AFileNames) {
  std::vector<std::wstring> names;
  for (const std::string& name : AFileNames) names.push_back(windows::Wide(name));
  std::vector<TRunning> running;
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return running;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID == GetCurrentProcessId() || !SameName(entry.szExeFile, names)) continue;
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, entry.th32ProcessID);
    if (process != nullptr) running.push_back({entry.th32ProcessID, process, false});
  }
  CloseHandle(snapshot);
  return running;
}

// Sets AProcess's stop event, wherever it made it.
bool AskToStop(uint32_t AProcess) {
  for (const bool global : {true, false}) {
    const HANDLE event =
        OpenEventW(EVENT_MODIFY_STATE, FALSE, windows::StopEventName(global, AProcess).c_str());
    if (event == nullptr) continue;
    const bool set = SetEvent(event);
    CloseHandle(event);
    if (set) return true;
  }
  return false;
}

bool Ended(HANDLE AProcess) { return WaitForSingleObject(AProcess, 0) == WAIT_OBJECT_0; }

}  // namespace

TProgramStops StopRunningPrograms(const std::vector<std::string>& AFileNames,
                                  std::chrono::milliseconds ATimeout) {
  std::vector<TRunning> running = RunningCopies(AFileNames);
  const auto deadline = std::chrono::steady_clock::now() + ATimeout;
  TProgramStops stops;
  for (;;) {
    bool waiting = false;
    for (TRunning& copy : running) {
      if (Ended(copy.Process)) continue;
      if (!copy.Asked) copy.Asked = AskToStop(copy.Id);
      waiting = true;
    }
    if (!waiting || std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  for (const TRunning& copy : running) {
    (Ended(copy.Process) ? stops.Stopped : stops.StillRunning).push_back(copy.Id);
    CloseHandle(copy.Process);
  }
  return stops;
}

}  // namespace vorelan
