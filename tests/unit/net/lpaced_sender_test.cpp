// The paced sender over a fake socket and a fake clock: one datagram per
// 20 ms step, the first after a quiet step at once, refused datagrams offered
// again, and the step timer asleep when nothing waits.
#include "net/lpaced_sender.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fake_platform.h"

namespace vorelan {
namespace {

using testing::FakeTimer;
using testing::FakeTimerFactory;
using testing::FakeUDPComponent;
using testing::SentDatagram;
using TAdmission = TSendQueue::TAdmission;

class PacedSenderTest : public ::testing::Test {
 protected:
  void Send(const std::string& Text, const std::string& Address = "10.0.0.1", uint16_t Port = 1) {
    EXPECT_EQ(sender.Send({Text}, {Address, Port, ""}, TAdmission::IfRoom),
              TSendQueue::TPush::Queued);
  }
  std::vector<std::string> SentTexts() const {
    std::vector<std::string> texts;
    for (const SentDatagram& d : udp.Sent()) texts.push_back(d.Text);
    return texts;
  }

  FakeUDPComponent udp;
  FakeTimerFactory timers;
  TPacedSender sender{&udp, timers};
  FakeTimer& stepTimer = *timers.TimerWithInterval(CONST_SEND_STEP_MS);
  int steps = 0;
};

TEST_F(PacedSenderTest, AReplyAfterAQuietStepLeavesAtOnceThenOnePerStep) {
  sender.OnStep = [this] { ++steps; };
  Send("A");
  EXPECT_EQ(SentTexts(), std::vector<std::string>{"A"});
  EXPECT_FALSE(stepTimer.Enabled());
  EXPECT_EQ(steps, 1);

  timers.Advance(5);
  Send("B", "10.0.0.2", 2);  // 5 ms after A: the 15 left of A's step
  Send("C");
  EXPECT_TRUE(stepTimer.Enabled());
  timers.Advance(14);
  EXPECT_EQ(udp.Sent().size(), 1u);
  timers.Advance(1);
  EXPECT_EQ(udp.Sent().back().Text, "B");
  timers.Advance(19);
  EXPECT_EQ(udp.Sent().size(), 2u);
  timers.Advance(1);
  EXPECT_EQ(udp.Sent().back().Text, "C");
  EXPECT_FALSE(stepTimer.Enabled());

  // Exactly a step after the last one: at once again.
  timers.Advance(20);
  Send("D");
  EXPECT_EQ(udp.Sent().back().Text, "D");
  EXPECT_FALSE(stepTimer.Enabled());
}

// A reply of several datagrams goes through the queue even after a quiet
// step, its first at once, the others a step apart, where they go.
TEST_F(PacedSenderTest, AReplyOfSeveralDatagramsLeavesOnePerStep) {
  ASSERT_EQ(sender.Send({"p1", "p2", "p3"}, {"10.0.0.1", 7, "192.168.1.10"}, TAdmission::IfRoom),
            TSendQueue::TPush::Queued);
  EXPECT_EQ(SentTexts(), std::vector<std::string>{"p1"});
  EXPECT_EQ(udp.Sent()[0].Port, 7);
  EXPECT_EQ(udp.Sent()[0].LocalAddress, "192.168.1.10");
  EXPECT_EQ(sender.Queue().Datagrams(), 2u);
  timers.Advance(19);
  EXPECT_EQ(udp.Sent().size(), 1u);
  timers.Advance(21);
  EXPECT_EQ(SentTexts(), (std::vector<std::string>{"p1", "p2", "p3"}));
  timers.Advance(20);
  EXPECT_FALSE(stepTimer.Enabled());
}

// A refused datagram keeps the step timer running until it leaves, by a
// step or by a can-send step.
TEST_F(PacedSenderTest, ARefusedDatagramKeepsTheStepTimerRunning) {
  udp.RefuseSends(2);
  Send("D");
  timers.Advance(20);
  EXPECT_TRUE(stepTimer.Enabled());
  EXPECT_TRUE(udp.Sent().empty());
  timers.Advance(20);
  EXPECT_EQ(udp.Sent().back().Text, "D");
  EXPECT_FALSE(stepTimer.Enabled());
  // Sent by a can-send step: the next tick finds nothing and stops.
  timers.Advance(20);
  udp.RefuseSends(1);
  Send("E");
  EXPECT_TRUE(stepTimer.Enabled());
  sender.Step();
  EXPECT_EQ(udp.Sent().back().Text, "E");
  timers.Advance(20);
  EXPECT_FALSE(stepTimer.Enabled());
}

TEST_F(PacedSenderTest, ARefusedDatagramIsOfferedAgainAndAStepMovesTheQueue) {
  udp.RefuseSends(2);
  ASSERT_EQ(sender.Send({"A", "B"}, {"10.0.0.1", 1, ""}, TAdmission::IfRoom),
            TSendQueue::TPush::Queued);
  timers.Advance(20);
  EXPECT_EQ(udp.RefusedSends(), 2);
  EXPECT_TRUE(udp.Sent().empty());
  EXPECT_EQ(sender.Pending().Text, "A");
  sender.Step();  // one step, outside the timer
  EXPECT_EQ(SentTexts(), std::vector<std::string>{"A"});
  timers.Advance(20);
  EXPECT_EQ(SentTexts(), (std::vector<std::string>{"A", "B"}));
  sender.Step();  // nothing waiting: nothing sent
  EXPECT_EQ(udp.Sent().size(), 2u);
}

TEST_F(PacedSenderTest, ARefusalOfTheQueueIsReturnedAndNothingLeaves) {
  TSendQueueLimits limits;
  limits.MaxDatagramsPerAddress = 2;
  sender.SetLimits(limits);
  sender.Hold("10.0.0.1", 2, 100);
  EXPECT_FALSE(sender.HasRoom("10.0.0.1"));
  EXPECT_EQ(sender.Send({"x", "y"}, {"10.0.0.1", 1, ""}, TAdmission::IfRoom),
            TSendQueue::TPush::AddressFull);
  EXPECT_TRUE(udp.Sent().empty());
  EXPECT_FALSE(stepTimer.Enabled());
  // The held room given back is sent whatever waits.
  sender.Unhold("10.0.0.1", 2, 100);
  EXPECT_EQ(sender.Send({"x", "y"}, {"10.0.0.1", 1, ""}, TAdmission::RoomWasHeld),
            TSendQueue::TPush::Queued);
  EXPECT_EQ(SentTexts(), std::vector<std::string>{"x"});
  EXPECT_EQ(sender.Send({}, {"10.0.0.1", 1, ""}, TAdmission::IfRoom), TSendQueue::TPush::Queued);
  EXPECT_EQ(sender.Queue().Datagrams(), 1u);
}

TEST_F(PacedSenderTest, TakeNextTakesFromTheQueuePastThePace) {
  timers.Advance(5);
  ASSERT_EQ(sender.Send({"a", "b"}, {"10.0.0.1", 1, ""}, TAdmission::IfRoom),
            TSendQueue::TPush::Queued);
  EXPECT_EQ(udp.Sent().size(), 1u);
  EXPECT_EQ(sender.TakeNext().Text, "b");
  EXPECT_EQ(sender.TakeNext().Text, "");
}

}  // namespace
}  // namespace vorelan
