// The fake loop's wake keeps the contract of the real ones, which the tests
// on the fake loop rely on.
#include <gtest/gtest.h>

#include "tests/support/fake_platform.h"
#include "tests/support/loop_wake_checks.h"

namespace vorelan {
namespace {

using testing::FakeTimerFactory;
using testing::TLoopDriver;
using testing::TLoopWakeCheck;

constexpr int kWaitMs = 20000;

class FakeLoopWake : public ::testing::TestWithParam<TLoopWakeCheck> {};

TEST_P(FakeLoopWake, Holds) {
  FakeTimerFactory loop;
  // Done is tested before each wait, so a condition that already holds returns true without
  // needing a wake. The 20000 ms bound each wait, not the whole run: every wake delivered starts
  // the count afresh.
  const TLoopDriver driver{[&](const std::function<bool()>& Done) {
                             while (!Done()) {
                               if (!loop.WaitForWake(kWaitMs)) return false;
                             }
                             return true;
                           },
                           [&] { loop.DeliverWakes(); }};
  GetParam().Run(loop, driver);
}

// The Win32 loop's test runs this same list, so a check added there must hold on both loops.
INSTANTIATE_TEST_SUITE_P(Checks, FakeLoopWake, ::testing::ValuesIn(testing::LoopWakeChecks()));

TEST(FakeLoopWakeWait, EndsWithoutAPostAndAdvanceDelivers) {
  FakeTimerFactory loop;
  std::unique_ptr<TLoopWake> wake = loop.CreateWake();
  int calls = 0;
  wake->OnWake = [&] { ++calls; };
  EXPECT_FALSE(loop.WaitForWake(1));
  wake->Post();
  // Moves the clock by nothing, yet still delivers the waiting post: calls goes from 0 to 1.
  loop.Advance(0);
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace vorelan
