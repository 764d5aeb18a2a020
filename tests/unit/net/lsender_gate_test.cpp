// The allow-list's gate: who is let in, and the summary of those dropped,
// which names the first few senders of its period and counts the rest.
#include "net/lsender_gate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/support/message_capture.h"

namespace vorelan {
namespace {

using testing::MessageCapture;

const std::string kSummary = "TServerCommunicator.OnRe: expediteurs hors AllowedClients : ";

TAllowedClients Allowed(const std::string& List) {
  std::string bad;
  const auto allowed = TAllowedClients::Parse(List, bad);
  EXPECT_TRUE(allowed) << bad;
  return allowed ? *allowed : TAllowedClients{};
}

class SenderGateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gate.SetClock([this] { return now; });
  }

  MessageCapture capture;
  std::chrono::steady_clock::time_point now{};
  TSenderGate gate{Allowed("10.0.0.1, 192.168.1.0/24")};
};

TEST_F(SenderGateTest, OnlyTheAllowedAreLetInAndTheOthersCounted) {
  struct TCase {
    const char* Address;
    bool Admitted;
  };
  for (const TCase& c : {TCase{"10.0.0.1", true}, TCase{"192.168.1.77", true},
                         TCase{"10.0.0.2", false}, TCase{"192.168.2.1", false}}) {
    EXPECT_EQ(gate.Admit(c.Address), c.Admitted) << c.Address;
  }
  EXPECT_EQ(gate.Refused(), 2u);
  EXPECT_EQ(capture.Trace().Count(), 0);  // counted, not reported one by one
}

TEST_F(SenderGateTest, TheSummaryNamesTheFirstFewAndCountsTheRest) {
  for (int round = 0; round < 2; ++round) {
    for (int host = 2; host <= 9; ++host) gate.Admit("10.0.0." + std::to_string(host));
  }
  gate.Tick();
  EXPECT_EQ(capture.Trace().Count(), 0);  // the period is not over
  now += CONST_REPORT_SUMMARY_PERIOD;
  gate.Tick();
  ASSERT_EQ(capture.Trace().Count(), 1);
  EXPECT_EQ(capture.Trace().LastLine(),
            kSummary +
                "16 datagrams dropped, from 10.0.0.2 (2), 10.0.0.3 (2), 10.0.0.4 (2), 10.0.0.5 "
                "(2), 10.0.0.6 (2) and 6 from other addresses");
  gate.Tick();  // summarised once
  EXPECT_EQ(capture.Trace().Count(), 1);

  // The next period starts afresh, and one that is over is summarised by the
  // next refusal too.
  gate.Admit("10.0.0.9");
  now += CONST_REPORT_SUMMARY_PERIOD;
  gate.Admit("10.0.0.8");
  ASSERT_EQ(capture.Trace().Count(), 2);
  EXPECT_EQ(capture.Trace().LastLine(), kSummary + "1 datagrams dropped, from 10.0.0.9 (1)");
  EXPECT_EQ(gate.Refused(), 18u);
}

TEST_F(SenderGateTest, WithoutAListEveryoneIsLetIn) {
  TSenderGate open{TAllowedClients{}};
  EXPECT_TRUE(open.Admit("203.0.113.5"));
  EXPECT_EQ(open.Refused(), 0u);
}

}  // namespace
}  // namespace vorelan
