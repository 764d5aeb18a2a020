// The reply hold alone: which replies wait, the order and text they are
// released in, the room each held, and when the changes of the requests
// handled go to the disk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/lreply_commit.h"

namespace vorelan {
namespace {

// Here a change is a request whose keyword starts with EDIT.
bool IsEdit(const std::string& Id) { return Id.rfind("EDIT", 0) == 0; }

class ReplyHoldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hold.Set({IsEdit, [this] { return lastTicket; }, [this] { ++commits; }, "refused", lastTicket});
  }
  // Holds the reply to Id when it must wait; false when it may leave now.
  bool HoldIfWaiting(const std::string& Id, const std::string& Reply, size_t Datagrams = 1) {
    const uint64_t ticket = hold.TicketFor(Id);
    if (ticket == 0) return false;
    hold.Hold({ticket, Reply, Id, {"10.0.0.1", 1, ""}}, Datagrams, Datagrams * 10);
    return true;
  }
  // Releases up to UpTo, as "Id;text/datagrams".
  std::vector<std::string> Release(uint64_t UpTo, bool Durable) {
    std::vector<std::string> sent;
    hold.Release(
        UpTo, Durable,
        [&](const THeldReply& Reply, const std::string& Text, size_t Datagrams, size_t Bytes) {
          EXPECT_EQ(Bytes, Datagrams * 10);
          sent.push_back(Reply.Id + ";" + Text + "/" + std::to_string(Datagrams));
        });
    return sent;
  }

  TReplyHold hold;
  uint64_t lastTicket = 10;
  int commits = 0;
};

TEST_F(ReplyHoldTest, HeldRepliesLeaveOnceDurableInOrderOrAsTheRefusalWhenNot) {
  for (const bool durable : {true, false}) {
    SCOPED_TRACE(durable);
    ++lastTicket;
    EXPECT_TRUE(HoldIfWaiting("EDIT1", "a", 2));
    EXPECT_FALSE(HoldIfWaiting("READ", "b"));  // a read does not wait
    ++lastTicket;
    EXPECT_TRUE(HoldIfWaiting("EDIT2", "c"));
    EXPECT_EQ(hold.Held(), 2u);
    // The first change's frame alone: only its reply goes.
    const std::string a = durable ? "a" : "refused";
    const std::string c = durable ? "c" : "refused";
    EXPECT_EQ(Release(lastTicket - 1, durable), std::vector<std::string>{"EDIT1;" + a + "/2"});
    EXPECT_EQ(Release(lastTicket, durable), std::vector<std::string>{"EDIT2;" + c + "/1"});
    EXPECT_EQ(hold.Held(), 0u);
  }
}

// An edit that changed nothing keeps the ticket of the last change: it
// leaves once that one is durable, at once when it is already.
TEST_F(ReplyHoldTest, AChangeThatAddedNothingWaitsOnlyForWhatCameBefore) {
  EXPECT_FALSE(HoldIfWaiting("EDIT", "unchanged"));
  ++lastTicket;  // another request's change, not yet durable
  EXPECT_TRUE(HoldIfWaiting("EDIT", "behind it"));
  EXPECT_EQ(Release(lastTicket, true), std::vector<std::string>{"EDIT;behind it/1"});
  // Released once: what came before is durable from now on.
  EXPECT_FALSE(HoldIfWaiting("EDIT", "again"));
  EXPECT_EQ(Release(lastTicket, true), std::vector<std::string>{});
}

// Set again with changes already durable: their replies leave at once.
TEST_F(ReplyHoldTest, ACommitSetAgainTakesWhatIsAlreadyDurable) {
  ++lastTicket;
  EXPECT_NE(hold.TicketFor("EDIT"), 0u);
  hold.Set({IsEdit, [this] { return lastTicket; }, nullptr, "refused", lastTicket});
  EXPECT_EQ(hold.TicketFor("EDIT"), 0u);
  TReplyHold none;  // no commit: nothing waits
  EXPECT_EQ(none.TicketFor("EDIT"), 0u);
}

// A reply sent while others are released (its request handled as one
// leaves) and that waits for the same changes goes in the same release.
TEST_F(ReplyHoldTest, AReplyHeldDuringAReleaseIsReleasedWithIt) {
  ++lastTicket;
  EXPECT_TRUE(HoldIfWaiting("EDIT1", "a"));
  std::vector<std::string> sent;
  hold.Release(lastTicket, true,
               [&](const THeldReply& Reply, const std::string& Text, size_t, size_t) {
                 sent.push_back(Reply.Id + ";" + Text);
                 if (Reply.Id == "EDIT1") hold.Hold({lastTicket, "b", "EDIT2", {}}, 1, 10);
               });
  EXPECT_EQ(sent, (std::vector<std::string>{"EDIT1;a", "EDIT2;b"}));
  EXPECT_EQ(hold.Held(), 0u);
}

TEST_F(ReplyHoldTest, TheChangesGoToTheDiskEveryBurstOfRequests) {
  EXPECT_FALSE(hold.ChangesWaiting());
  for (int i = 1; i < CONST_REQUESTS_BEFORE_COMMIT; ++i) EXPECT_FALSE(hold.CountRequest());
  EXPECT_TRUE(hold.ChangesWaiting());
  EXPECT_TRUE(hold.CountRequest());
  EXPECT_EQ(commits, 0);
  hold.CommitChanges();
  EXPECT_EQ(commits, 1);
  EXPECT_FALSE(hold.ChangesWaiting());
  EXPECT_FALSE(hold.CountRequest());
}

}  // namespace
}  // namespace vorelan
