// The per-client update lists: each address gets the changes made since it
// last asked, once; the journal and the records are bounded, and a client
// that fell behind them is answered a reload rather than silently less.
#include "app/catalogue/lupdate_lists.h"

#include <gtest/gtest.h>

#include "tests/support/message_capture.h"

namespace vorelan {
namespace {

using namespace std::chrono_literals;
using TTimePoint = TGrilleUpdatesList::TTimePoint;

class UpdateListsTest : public ::testing::Test {
 protected:
  // Small bounds, so that a few changes reach them.
  void SetLimits(size_t MaxClients, size_t MaxPending, size_t MaxDeletions = 100) {
    TGrilleUpdatesList::TLimits limits;
    limits.MaxClients = MaxClients;
    limits.MaxPending = MaxPending;
    limits.MaxDeletions = MaxDeletions;
    lists.SetLimits(limits);
  }
  // The client's update reply now; "RELOAD" stands for every article.
  std::string Take(const std::string& Address) {
    return lists.TakeUpdates(Address, now, [] { return std::string("RELOAD"); });
  }

  testing::MessageCapture capture;
  TReportLimits reports;
  TGrilleUpdatesList lists{reports};
  TTimePoint now = TTimePoint{} + 1000h;
};

TEST_F(UpdateListsTest, EachAddressGetsTheChangesSinceItRegisteredOnceOldestFirst) {
  EXPECT_EQ(Take("10.0.0.1"), "");  // a new address is registered, nothing pending
  lists.Append("A;ALPHA;1,00;2,00");
  lists.Register("10.0.0.2", now);  // a full grid: from now on
  lists.AppendDeletion("A");
  lists.Append("B;BETA;1,00;2,00");
  EXPECT_EQ(lists.Pending("10.0.0.2"), (std::vector<std::string>{"A;del", "B;BETA;1,00;2,00"}));

  EXPECT_EQ(Take("10.0.0.1"), "A;ALPHA;1,00;2,00;A;del;B;BETA;1,00;2,00");
  EXPECT_EQ(Take("10.0.0.1"), "");
  // A full grid leaves what is pending in place.
  lists.Register("10.0.0.2", now);
  EXPECT_EQ(Take("10.0.0.2"), "A;del;B;BETA;1,00;2,00");

  // Addresses are compared exactly: a prefix or a longer text is another client.
  lists.Append("C;GAMMA;1,00;2,00");
  EXPECT_EQ(Take("10.0.0."), "");
  EXPECT_EQ(Take("10.0.0.10"), "");
  EXPECT_EQ(Take("10.0.0.1"), "C;GAMMA;1,00;2,00");
  EXPECT_EQ(lists.Addresses(),
            (std::vector<std::string>{"10.0.0.", "10.0.0.1", "10.0.0.10", "10.0.0.2"}));
  EXPECT_TRUE(capture.Errors().empty());
}

TEST_F(UpdateListsTest, AClientBehindWhatTheJournalKeepsGetsTheDeletionsItMissedThenEveryArticle) {
  SetLimits(100, 3);
  Take("10.0.0.1");
  Take("10.0.0.2");
  lists.AppendDeletion("OLD");
  lists.Append("A;ALPHA;1,00;2,00");
  EXPECT_EQ(Take("10.0.0.2"), "OLD;del;A;ALPHA;1,00;2,00");  // within the bound
  lists.Append("B;BETA;1,00;2,00");
  lists.AppendDeletion("B");
  EXPECT_EQ(lists.JournalSize(), 3u);  // OLD;del is gone from the journal

  // 10.0.0.1 has not read OLD;del, which the journal no longer holds.
  EXPECT_EQ(lists.Pending("10.0.0.1"), std::vector<std::string>{});
  EXPECT_EQ(Take("10.0.0.1"), "OLD;del;B;del;RELOAD");
  EXPECT_EQ(Take("10.0.0.1"), "");
  // 10.0.0.2 read up to A: what followed is still there.
  EXPECT_EQ(Take("10.0.0.2"), "B;BETA;1,00;2,00;B;del");

  // Without deletions the reload is every article alone; with an empty
  // catalogue it is empty.
  for (int i = 0; i < 4; ++i) lists.Append("C;GAMMA;1,00;2,00");
  EXPECT_EQ(Take("10.0.0.1"), "RELOAD");
  for (int i = 0; i < 4; ++i) lists.Append("C;GAMMA;1,00;2,00");
  EXPECT_EQ(lists.TakeUpdates("10.0.0.1", now, [] { return std::string(); }), "");
  EXPECT_TRUE(capture.Warnings().empty());
}

TEST_F(UpdateListsTest, TheJournalIsAlsoBoundedInBytes) {
  TGrilleUpdatesList::TLimits limits;
  limits.MaxPendingBytes = 100;
  lists.SetLimits(limits);
  Take("10.0.0.1");
  for (int i = 0; i < 10; ++i) lists.Append(std::string(30, 'x'));
  EXPECT_EQ(lists.JournalSize(), 3u);
  EXPECT_EQ(Take("10.0.0.1"), "RELOAD");
}

TEST_F(UpdateListsTest, DeletionsTooOldToKeepAreReportedWhenAReloadCannotCarryThem) {
  SetLimits(100, 1, 2);
  Take("10.0.0.1");
  for (const char* code : {"A", "B", "C"}) lists.AppendDeletion(code);
  EXPECT_EQ(Take("10.0.0.1"), "B;del;C;del;RELOAD");
  ASSERT_EQ(capture.Warnings().size(), 1u);
  EXPECT_NE(capture.Warnings()[0].find("10.0.0.1"), std::string::npos);
}

TEST_F(UpdateListsTest, AtTheClientBoundTheLeastRecentlyAskedGoesAndComesBackWithoutLoss) {
  SetLimits(3, 100);
  for (const char* address : {"10.0.0.1", "10.0.0.2", "10.0.0.3"}) Take(address);
  lists.Append("A;ALPHA;1,00;2,00");
  Take("10.0.0.1");                 // 10.0.0.2 is now the least recently asked
  lists.Register("10.0.0.4", now);  // ... and goes
  EXPECT_EQ(lists.Addresses(), (std::vector<std::string>{"10.0.0.1", "10.0.0.3", "10.0.0.4"}));
  lists.Append("B;BETA;1,00;2,00");
  // Back, it reads on from where it was.
  EXPECT_EQ(Take("10.0.0.2"), "A;ALPHA;1,00;2,00;B;BETA;1,00;2,00");
  EXPECT_FALSE(lists.IsRegistered("10.0.0.3"));  // pushed out in turn
  // An address never seen starts from now.
  EXPECT_EQ(Take("10.0.0.9"), "");
}

TEST_F(UpdateListsTest, AClientSilentForAWeekIsRemovedAndGetsAReloadIfItsChangesAreGone) {
  SetLimits(100, 2);
  Take("10.0.0.1");
  Take("10.0.0.2");
  now += CONST_UPDATE_CLIENT_IDLE_LIMIT;
  Take("10.0.0.2");
  EXPECT_TRUE(lists.IsRegistered("10.0.0.1"));  // exactly the limit: kept
  now += 1s;
  Take("10.0.0.2");
  EXPECT_EQ(lists.Addresses(), std::vector<std::string>{"10.0.0.2"});
  for (int i = 0; i < 3; ++i) lists.Append("A;ALPHA;1,00;2,00");
  EXPECT_EQ(Take("10.0.0.1"), "RELOAD");
}

TEST_F(UpdateListsTest, ManyClientsAndChangesStayWithinTheBounds) {
  SetLimits(50, 20);
  for (int i = 0; i < 3000; ++i)
    Take("10.1." + std::to_string(i / 250) + "." + std::to_string(i % 250));
  for (int i = 0; i < 300; ++i) lists.Append("A;ALPHA;1,00;2,00");
  EXPECT_EQ(lists.Addresses().size(), 50u);
  EXPECT_EQ(lists.JournalSize(), 20u);
}

}  // namespace
}  // namespace vorelan
