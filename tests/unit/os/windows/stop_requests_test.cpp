// Stop requests on Windows: a console control event sets the event the loop
// waits on, and the process goes on running until the loop stops it.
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

}  // namespace
}  // namespace vorelan
