// The notifier speaks systemd's notify protocol: each state is one datagram
// on the AF_UNIX socket NOTIFY_SOCKET names, and nothing happens without it.
// The supervision sends the server's status line and readiness from the
// event loop's timers.
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/server/server_status.h"
#include "app/server/service_notifier.h"
#include "app/server/service_supervision.h"
#include "tests/support/fake_platform.h"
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

TEST_F(NotifySocketTest, AStatusLineIsSentOnlyWhenItChanges) {
  TServiceNotifier notifier;
  EXPECT_TRUE(notifier.Status("waiting for 0.0.0.0:47100"));
  EXPECT_EQ(Received(), "STATUS=waiting for 0.0.0.0:47100");
  EXPECT_FALSE(notifier.Status("waiting for 0.0.0.0:47100"));
  EXPECT_EQ(Received(), std::nullopt);
  EXPECT_TRUE(notifier.Status("listening on 0.0.0.0:47100 with 0 articles"));
  EXPECT_EQ(Received(), "STATUS=listening on 0.0.0.0:47100 with 0 articles");
}

// A port that cannot be bound: systemd's status says why, every change is
// sent, and readiness comes only once the port is bound, after the status
// line that says where.
TEST_F(NotifySocketTest, SupervisionSendsTheStatusLinesAndThenReadiness) {
  TServerStatus status;
  status.SetListening("", "192.0.2.1:47100", "Cannot assign requested address");
  bool bound = false;
  TServiceNotifier notifier;
  testing::FakeTimerFactory timers;
  TServiceSupervision supervision(
      notifier, timers, [&] { return bound; }, [&] { return status.ServiceText(); });
  EXPECT_EQ(Received(), "STATUS=waiting for 192.0.2.1:47100: Cannot assign requested address");
  timers.Advance(3000);
  EXPECT_EQ(Received(), std::nullopt) << "an unchanged status is not sent again";

  status.SetListening("", "192.0.2.1:47100", "Address already in use");
  timers.Advance(1000);
  EXPECT_EQ(Received(), "STATUS=waiting for 192.0.2.1:47100: Address already in use");

  bound = true;
  status.SetArticleCount(1);
  status.SetListening("192.0.2.1:47100", "192.0.2.1:47100");
  timers.Advance(1000);
  EXPECT_EQ(Received(), "STATUS=listening on 192.0.2.1:47100 with 1 article");
  EXPECT_EQ(Received(), "READY=1");

  status.SetArticleCount(2);
  timers.Advance(1000);
  EXPECT_EQ(Received(), "STATUS=listening on 192.0.2.1:47100 with 2 articles");
  EXPECT_EQ(Received(), std::nullopt) << "ready is said once";
}

TEST(ServiceNotifier, DoesNothingWhenNotStartedByAServiceManager) {
  unsetenv("NOTIFY_SOCKET");
  TServiceNotifier notifier;
  EXPECT_FALSE(notifier.Ready());
  EXPECT_FALSE(notifier.Watchdog());
  EXPECT_FALSE(notifier.Stopping());
  EXPECT_FALSE(notifier.Status("listening on 0.0.0.0:47100 with 0 articles"));
}

}  // namespace
}  // namespace vorelan
