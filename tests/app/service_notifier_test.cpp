// The notifier speaks systemd's notify protocol: each state is one datagram
// on the AF_UNIX socket NOTIFY_SOCKET names, and nothing happens without it.
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/service_notifier.h"
#include "tests/support/notify_socket.h"

namespace vorelan {
namespace {

using namespace std::chrono_literals;

// The service manager's socket, named by NOTIFY_SOCKET while the test runs.
class NotifySocketTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Manager.Bound()); }
  // The next datagram the manager received, or none within 200 ms.
  std::optional<std::string> Received() { return Manager.Next(200); }

  testing::TNotifySocket Manager;
};

TEST_F(NotifySocketTest, ReadyAndStoppingAreEachSentOnce) {
  TServiceNotifier notifier;
  EXPECT_TRUE(notifier.Ready());
  EXPECT_EQ(Received(), "READY=1");
  // Readiness is news once; the re-listen checks that follow say nothing.
  EXPECT_FALSE(notifier.Ready());
  EXPECT_EQ(Received(), std::nullopt);

  EXPECT_TRUE(notifier.Stopping());
  EXPECT_EQ(Received(), "STOPPING=1");
  EXPECT_FALSE(notifier.Stopping());
  EXPECT_EQ(Received(), std::nullopt);
  EXPECT_TRUE(notifier.ReadySent());
  EXPECT_TRUE(notifier.StoppingSent());
}

TEST_F(NotifySocketTest, WatchdogPingsEveryTimeAtHalfThePeriodItIsGiven) {
  setenv("WATCHDOG_USEC", "3000000", 1);
  setenv("WATCHDOG_PID", std::to_string(getpid()).c_str(), 1);
  TServiceNotifier notifier;
  EXPECT_EQ(notifier.WatchdogStep(), 1500ms);
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(notifier.Watchdog());
    EXPECT_EQ(Received(), "WATCHDOG=1");
  }
}

TEST_F(NotifySocketTest, NoWatchdogStepWithoutAPeriodForThisProcess) {
  TServiceNotifier notifier;
  EXPECT_EQ(notifier.WatchdogStep(), 0ms);  // no WATCHDOG_USEC
  setenv("WATCHDOG_USEC", "3000000", 1);
  setenv("WATCHDOG_PID", std::to_string(getpid() + 1).c_str(), 1);
  EXPECT_EQ(notifier.WatchdogStep(), 0ms);  // the period is another process's
  setenv("WATCHDOG_USEC", "not a number", 1);
  unsetenv("WATCHDOG_PID");
  EXPECT_EQ(notifier.WatchdogStep(), 0ms);
}

TEST(ServiceNotifier, DoesNothingWhenNotStartedByAServiceManager) {
  unsetenv("NOTIFY_SOCKET");
  TServiceNotifier notifier;
  EXPECT_FALSE(notifier.Ready());
  EXPECT_FALSE(notifier.Watchdog());
  EXPECT_FALSE(notifier.Stopping());
}

}  // namespace
}  // namespace vorelan
