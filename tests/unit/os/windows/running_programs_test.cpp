// The other running copies of a program on Windows, asked to stop through
// their stop requests and waited for: one that made its request ends at
// once, one that never does is left running when the time is up.
#include "platform/os/running_programs.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/os/stop_requests.h"
#include "platform/os/windows/system_text.h"

namespace vorelan {
namespace {

using namespace std::chrono_literals;

constexpr wchar_t kChildVariable[] = L"VORELAN_STOP_REQUEST_CHILD";

bool Holds(const std::vector<uint32_t>& AIds, uint32_t AId) {
  return std::find(AIds.begin(), AIds.end(), AId) != AIds.end();
}

std::wstring OwnPath() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::wstring(path, length);
}

std::string OwnFileName() {
  const std::wstring path = OwnPath();
  return windows::Utf8(path.substr(path.find_last_of(L"\\/") + 1));
}

// Starts ACommandLine, with no window; its process information.
PROCESS_INFORMATION Spawn(std::wstring ACommandLine) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, ACommandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                      nullptr, nullptr, &startup, &process)) {
    ADD_FAILURE() << "cannot start " << windows::Utf8(ACommandLine) << ": "
                  << windows::LastReason();
  }
  return process;
}

// Run by the test after it, as a process of its own: makes its stop request
// and waits for it; its status 0 once it came, 3 when it did not in 30 s.
TEST(WindowsRunningPrograms, ChildWaitsForItsStopRequest) {
  if (GetEnvironmentVariableW(kChildVariable, nullptr, 0) == 0) {
    GTEST_SKIP() << "the copy AnotherCopyIsAskedToStopAndWaitedFor starts";
  }
  std::intptr_t handle = 0;
  std::string reason;
  if (!InstallStopRequests(handle, reason)) std::exit(4);
  std::exit(WaitForSingleObject(reinterpret_cast<HANDLE>(handle), 30000) == WAIT_OBJECT_0 ? 0 : 3);
}

TEST(WindowsRunningPrograms, AnotherCopyIsAskedToStopAndWaitedFor) {
  SetEnvironmentVariableW(kChildVariable, L"1");
  const PROCESS_INFORMATION child = Spawn(
      L"\"" + OwnPath() + L"\" --gtest_filter=WindowsRunningPrograms.ChildWaitsForItsStopRequest");
  SetEnvironmentVariableW(kChildVariable, nullptr);
  ASSERT_NE(child.hProcess, nullptr);
  // Asked again and again while it is still making its request.
  const TProgramStops stops = StopRunningPrograms({OwnFileName()}, 30s);
  EXPECT_TRUE(Holds(stops.Stopped, child.dwProcessId));
  EXPECT_FALSE(Holds(stops.StillRunning, child.dwProcessId));
  ASSERT_EQ(WaitForSingleObject(child.hProcess, 10000), WAIT_OBJECT_0);
  DWORD status = 99;
  GetExitCodeProcess(child.hProcess, &status);
  EXPECT_EQ(status, 0u) << "3: its stop request never came";
  CloseHandle(child.hProcess);
  CloseHandle(child.hThread);
}

TEST(WindowsRunningPrograms, ACopyThatNeverMakesItsRequestIsLeftRunningWhenTheTimeIsUp) {
  const PROCESS_INFORMATION ping = Spawn(L"ping.exe -n 60 127.0.0.1");
  ASSERT_NE(ping.hProcess, nullptr);
  // The name as Windows compares it: whatever its case.
  const TProgramStops stops = StopRunningPrograms({"PING.EXE"}, 1s);
  EXPECT_TRUE(Holds(stops.StillRunning, ping.dwProcessId));
  EXPECT_EQ(WaitForSingleObject(ping.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  TerminateProcess(ping.hProcess, 1);
  WaitForSingleObject(ping.hProcess, 10000);
  CloseHandle(ping.hProcess);
  CloseHandle(ping.hThread);
}

TEST(WindowsRunningPrograms, NoCopyRunningIsNothingToStop) {
  const TProgramStops stops = StopRunningPrograms({"vorelan-no-such-program.exe"}, 1s);
  EXPECT_TRUE(stops.Stopped.empty());
  EXPECT_TRUE(stops.StillRunning.empty());
}

}  // namespace
}  // namespace vorelan
