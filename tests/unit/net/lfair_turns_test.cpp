// The turns the requests and the replies take: addresses in turn, then the
// ports of each address; an address passed over keeps its place; a drained
// address is forgotten only when its owner says so.
#include "net/lfair_turns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorelan {
namespace {

using TTurns = TFairTurns<std::string, int>;

void Push(TTurns& Turns, const std::string& Address, uint16_t Port, const std::string& Item) {
  TTurns::TAddress& waiting = Turns.Of(Address);
  Turns.Push(Address, waiting, Port, Item);
  ++waiting.Tally;
}

// Takes what Accept accepts, as "item@address:port"; each address's tally
// counts its items down, and a drained address is forgotten when Forget.
std::vector<std::string> TakeAll(
    TTurns& Turns, bool Forget = true,
    const std::function<bool(const std::string&)>& Accept = [](const std::string&) {
      return true;
    }) {
  std::vector<std::string> order;
  const auto take = [&](const std::string& Address, uint16_t Port, std::string&& Item, int& Tally) {
    --Tally;
    order.push_back(Item + "@" + Address + ":" + std::to_string(Port));
  };
  const auto forget = [Forget](const int& Tally) {
    EXPECT_EQ(Tally, 0);
    return Forget;
  };
  while (Turns.Next(Accept, take, forget)) {
  }
  return order;
}

TEST(FairTurns, AddressesTakeTurnsThenThePortsOfEachAddress) {
  TTurns turns;
  // One host on three ports with two items each; another on one port.
  for (const uint16_t port : {uint16_t{1}, uint16_t{2}, uint16_t{3}}) {
    Push(turns, "10.0.0.1", port, "h" + std::to_string(port) + "a");
    Push(turns, "10.0.0.1", port, "h" + std::to_string(port) + "b");
  }
  for (const char* item : {"l1", "l2", "l3"}) Push(turns, "10.0.0.2", 9, item);
  EXPECT_EQ(turns.Addresses(), 2u);
  EXPECT_EQ(turns.Destinations(), 4u);
  EXPECT_EQ(TakeAll(turns),
            (std::vector<std::string>{"h1a@10.0.0.1:1", "l1@10.0.0.2:9", "h2a@10.0.0.1:2",
                                      "l2@10.0.0.2:9", "h3a@10.0.0.1:3", "l3@10.0.0.2:9",
                                      "h1b@10.0.0.1:1", "h2b@10.0.0.1:2", "h3b@10.0.0.1:3"}));
  EXPECT_TRUE(turns.Empty());
  EXPECT_EQ(turns.Known(), 0u);
  EXPECT_EQ(turns.Destinations(), 0u);
}

TEST(FairTurns, AnAddressPassedOverKeepsItsPlace) {
  TTurns turns;
  for (const char* address : {"10.0.0.1", "10.0.0.2", "10.0.0.3"}) {
    Push(turns, address, 1, "1");
    Push(turns, address, 1, "2");
  }
  EXPECT_EQ(
      TakeAll(turns, true, [](const std::string& a) { return a != "10.0.0.1"; }),
      (std::vector<std::string>{"1@10.0.0.2:1", "1@10.0.0.3:1", "2@10.0.0.2:1", "2@10.0.0.3:1"}));
  // The one passed over is first when it may go.
  Push(turns, "10.0.0.4", 1, "1");
  EXPECT_EQ(TakeAll(turns),
            (std::vector<std::string>{"1@10.0.0.1:1", "1@10.0.0.4:1", "2@10.0.0.1:1"}));
}

TEST(FairTurns, ADrainedAddressIsForgottenOnlyWhenItsOwnerSaysSo) {
  TTurns turns;
  Push(turns, "10.0.0.1", 1, "x");
  EXPECT_EQ(TakeAll(turns, false), std::vector<std::string>{"x@10.0.0.1:1"});
  EXPECT_TRUE(turns.Empty());
  EXPECT_EQ(turns.Known(), 1u);
  ASSERT_NE(turns.Find("10.0.0.1"), nullptr);
  // Known again later: it joins the turns at the back.
  Push(turns, "10.0.0.2", 1, "y");
  Push(turns, "10.0.0.1", 1, "z");
  EXPECT_EQ(TakeAll(turns), (std::vector<std::string>{"y@10.0.0.2:1", "z@10.0.0.1:1"}));
  EXPECT_EQ(turns.Known(), 0u);
  turns.Of("10.0.0.3");
  turns.Forget("10.0.0.3");
  EXPECT_EQ(turns.Find("10.0.0.3"), nullptr);
}

}  // namespace
}  // namespace vorelan
