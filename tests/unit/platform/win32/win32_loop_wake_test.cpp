// The Win32 loop's wake: posts from another thread run OnWake on the thread
// of the event window, through its message loop.
#include <gtest/gtest.h>

#include "platform/win32/win32_event_window.h"
#include "platform/win32/win32_timer.h"
#include "tests/support/loop_wake_checks.h"

namespace vorelan {
namespace {

using testing::TLoopDriver;
using testing::TLoopWakeCheck;

void DispatchWaiting() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

bool DispatchUntil(const std::function<bool()>& Done) {
  const ULONGLONG deadline = GetTickCount64() + 20000;
  while (!Done()) {
    if (GetTickCount64() > deadline) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    DispatchWaiting();
  }
  return true;
}

class Win32LoopWake : public ::testing::TestWithParam<TLoopWakeCheck> {};

TEST_P(Win32LoopWake, Holds) {
  TWin32EventWindow window;
  ASSERT_NE(window.Handle(), nullptr);
  TWin32TimerFactory loop(window);
  GetParam().Run(loop, TLoopDriver{DispatchUntil, DispatchWaiting});
}

INSTANTIATE_TEST_SUITE_P(Checks, Win32LoopWake, ::testing::ValuesIn(testing::LoopWakeChecks()));

}  // namespace
}  // namespace vorelan
