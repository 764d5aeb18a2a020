// The Qt loop's wake, on Qt's offscreen platform: posts from another thread
// run OnWake on the loop's thread.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "platform/qt/qt_timer.h"
#include "tests/qt/qt_app.h"
#include "tests/support/loop_wake_checks.h"

namespace vorelan {
namespace {

using testing::TLoopDriver;
using testing::TLoopWakeCheck;

class QtLoopWake : public ::testing::TestWithParam<TLoopWakeCheck> {};

TEST_P(QtLoopWake, Holds) {
  testing::App();
  TQtTimerFactory loop;
  const TLoopDriver driver{
      [](const std::function<bool()>& Done) { return testing::ProcessEventsUntil(Done, 20000); },
      [] { QCoreApplication::sendPostedEvents(); }};
  GetParam().Run(loop, driver);
}

INSTANTIATE_TEST_SUITE_P(Checks, QtLoopWake, ::testing::ValuesIn(testing::LoopWakeChecks()));

}  // namespace
}  // namespace vorelan
