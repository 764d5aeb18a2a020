// Stop requests on Windows: a console control event, or another process
// through the event's name, sets the event the loop waits on, and the
// process goes on running until the loop stops it.
#include "platform/os/stop_requests.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace vorelan {
namespace {

TEST(WindowsStopRequests, ControlEventsSetTheEventUntilTaken) {
  std::intptr_t handle = 0;
  std::string reason;
  ASSERT_TRUE(InstallStopRequests(handle, reason)) << reason;
  const HANDLE event = reinterpret_cast<HANDLE>(handle);
  // Run without a console (output to pipes, as under ctest): one of its own.
  if (GetConsoleWindow() == nullptr) AllocConsole();
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  for (const DWORD control : {CTRL_C_EVENT, CTRL_BREAK_EVENT}) {
    SCOPED_TRACE(control);
    // To every process of this console, this one included.
    if (!GenerateConsoleCtrlEvent(control, 0)) GTEST_SKIP() << "no console to send events on";
    EXPECT_EQ(WaitForSingleObject(event, 5000), WAIT_OBJECT_0);
    ClearStopRequests(handle);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  }
  // Installed again (a second server in the same process): the same event.
  std::intptr_t again = 0;
  ASSERT_TRUE(InstallStopRequests(again, reason)) << reason;
  EXPECT_EQ(again, handle);
}

TEST(WindowsStopRequests, AnotherProcessSetsTheEventByItsNameWithTheProcessId) {
  std::intptr_t handle = 0;
  std::string reason;
  ASSERT_TRUE(InstallStopRequests(handle, reason)) << reason;
  const HANDLE event = reinterpret_cast<HANDLE>(handle);
  ClearStopRequests(handle);
  const std::wstring name = L"Global\\VorelanServer.Stop." + std::to_wstring(GetCurrentProcessId());
  // What another process does (running_programs.h): open it by its name, set it.
  const HANDLE opened = OpenEventW(EVENT_MODIFY_STATE, FALSE, name.c_str());
  ASSERT_NE(opened, nullptr) << "no event named Global\\VorelanServer.Stop.<pid>";
  EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  ASSERT_TRUE(SetEvent(opened));
  CloseHandle(opened);
  EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_OBJECT_0));
  ClearStopRequests(handle);
  EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

}  // namespace
}  // namespace vorelan
