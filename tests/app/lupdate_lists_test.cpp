// Finding a client's record in a per-client update list by its address.
#include "app/lupdate_lists.h"

#include <gtest/gtest.h>

#include "tests/support/message_capture.h"

namespace vorelan {
namespace {

TEST(GetUpdateListIdxTest, FindsTheAddressOrAppendsOneEmptyRecordForIt) {
  testing::MessageCapture capture;
  TGrilleUpdatesList lists;
  EXPECT_EQ(GetUpdateListIdx("10.0.0.1", lists), 0);
  EXPECT_EQ(GetUpdateListIdx("10.0.0.2", lists), 1);
  lists.GetItem(0)->ValStringList.push_back("A;del");

  // Found again: the same record with its pending entries, nothing added.
  EXPECT_EQ(GetUpdateListIdx("10.0.0.1", lists), 0);
  EXPECT_EQ(lists.GetCount(), 2);
  EXPECT_EQ(lists.GetItem(0)->ValStringList, std::vector<std::string>{"A;del"});

  // The comparison is exact: a prefix, a longer text or the empty address is
  // another client.
  EXPECT_EQ(GetUpdateListIdx("10.0.0.", lists), 2);
  EXPECT_EQ(GetUpdateListIdx("10.0.0.10", lists), 3);
  EXPECT_EQ(GetUpdateListIdx("", lists), 4);
  EXPECT_EQ(lists.GetItem(3)->ValStr, "10.0.0.10");
  EXPECT_TRUE(lists.GetItem(3)->ValStringList.empty());
  EXPECT_TRUE(capture.Errors().empty());
}

TEST(AppendToEveryClient, EveryClientGetsTheEntryAfterItsPendingOnes) {
  TGrilleUpdatesList lists("");
  GetUpdateListIdx("10.0.0.1", lists);
  GetUpdateListIdx("10.0.0.2", lists);
  lists.GetItem(1)->ValStringList.push_back("A;del");
  AppendToEveryClient(&lists, "B;new");
  EXPECT_EQ(lists.GetItem(0)->ValStringList, std::vector<std::string>{"B;new"});
  EXPECT_EQ(lists.GetItem(1)->ValStringList, (std::vector<std::string>{"A;del", "B;new"}));
  AppendToEveryClient(nullptr, "C;new");  // lists not made yet: nothing to do
}

}  // namespace
}  // namespace vorelan
