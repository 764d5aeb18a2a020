// The send queue: turns between client addresses, then between the ports of
// one address; the bounds of each address and the fair shares of the shared
// bound, which the replies held elsewhere count in; exact counts.
#include "net/lsend_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorelan {
namespace {

using TPush = TSendQueue::TPush;

// What the queue should count for these datagrams.
size_t Cost(const std::vector<std::string>& Datagrams, const std::string& Local = "") {
  size_t bytes = 0;
  for (const std::string& d : Datagrams) bytes += TSendQueue::QueuedSize(d, Local);
  return bytes;
}

// Pops everything, as "text@address:port".
std::vector<std::string> DrainAll(TSendQueue& Queue) {
  std::vector<std::string> order;
  for (TOutgoingDatagram d = Queue.Pop(); !d.Text.empty(); d = Queue.Pop()) {
    order.push_back(d.Text + "@" + d.To.Address + ":" + std::to_string(d.To.Port));
  }
  return order;
}

TEST(SendQueue, AddressesTakeTurnsThenThePortsOfEachAddress) {
  TSendQueue queue;
  // One host on three ports, each with two replies; another host on one.
  for (const uint16_t port : {uint16_t{1}, uint16_t{2}, uint16_t{3}}) {
    ASSERT_EQ(queue.Push({"h" + std::to_string(port) + "a"}, "10.0.0.1", port), TPush::Queued);
    ASSERT_EQ(queue.Push({"h" + std::to_string(port) + "b"}, "10.0.0.1", port), TPush::Queued);
  }
  ASSERT_EQ(queue.Push({"l1", "l2", "l3"}, "10.0.0.2", 9), TPush::Queued);
  EXPECT_EQ(queue.Addresses(), 2u);
  EXPECT_EQ(queue.Destinations(), 4u);
  EXPECT_EQ(DrainAll(queue),
            (std::vector<std::string>{"h1a@10.0.0.1:1", "l1@10.0.0.2:9", "h2a@10.0.0.1:2",
                                      "l2@10.0.0.2:9", "h3a@10.0.0.1:3", "l3@10.0.0.2:9",
                                      "h1b@10.0.0.1:1", "h2b@10.0.0.1:2", "h3b@10.0.0.1:3"}));
  EXPECT_TRUE(queue.Empty());
  EXPECT_EQ(queue.Datagrams(), 0u);
  EXPECT_EQ(queue.Bytes(), 0u);
  EXPECT_EQ(queue.Destinations(), 0u);
}

TEST(SendQueue, ANewAddressOrPortJoinsTheTurnsAtTheBackAndEachKeepsItsOrder) {
  TSendQueue queue;
  queue.Push({"a1", "a2", "a3"}, "10.0.0.1", 1);
  EXPECT_EQ(queue.Pop().Text, "a1");
  queue.Push({"b1"}, "10.0.0.2", 1);
  queue.Push({"c1", "c2"}, "10.0.0.1", 2);  // a second port of the first host
  EXPECT_EQ(DrainAll(queue),
            (std::vector<std::string>{"a2@10.0.0.1:1", "b1@10.0.0.2:1", "c1@10.0.0.1:2",
                                      "a3@10.0.0.1:1", "c2@10.0.0.1:2"}));
}

TEST(SendQueue, EachDatagramKeepsTheLocalAddressItLeavesFrom) {
  TSendQueue queue;
  queue.Push({"x1", "x2"}, "10.0.0.1", 1, "192.168.1.10");
  queue.Push({"y"}, "10.0.0.1", 1, "127.0.0.5");
  queue.Push({"z"}, "10.0.0.2", 1);
  EXPECT_EQ(queue.Bytes(),
            Cost({"x1", "x2"}, "192.168.1.10") + Cost({"y"}, "127.0.0.5") + Cost({"z"}));
  std::vector<std::string> locals;
  for (TOutgoingDatagram d = queue.Pop(); !d.Text.empty(); d = queue.Pop()) {
    locals.push_back(d.Text + "<" + d.To.LocalAddress);
  }
  EXPECT_EQ(locals,
            (std::vector<std::string>{"x1<192.168.1.10", "z<", "x2<192.168.1.10", "y<127.0.0.5"}));
}

// An address's bound reached by four one-datagram replies "r", counted in
// datagrams or in bytes.
struct TFourRepliesBound {
  const char* name;
  TSendQueueLimits limits;
};
std::vector<TFourRepliesBound> FourRepliesBounds() {
  return {{"datagrams", {4, size_t{1} << 30, size_t{1} << 30}},
          {"bytes", {1000, Cost({"r"}) * 4, size_t{1} << 30}}};
}

// The bound of one address counts all its ports together; an address with
// nothing waiting takes any one reply.
TEST(SendQueue, EachAddressIsBoundedOverAllItsPorts) {
  for (const TFourRepliesBound& c : FourRepliesBounds()) {
    SCOPED_TRACE(c.name);
    TSendQueue queue;
    queue.SetLimits(c.limits);
    EXPECT_EQ(queue.Push({"r", "r", "r", "r", "r", "r"}, "10.0.0.1", 1), TPush::Queued)
        << "a reply to an address with nothing waiting is taken whole";
    queue.Pop();
    queue.Pop();
    EXPECT_EQ(queue.Push({"r"}, "10.0.0.1", 2), TPush::AddressFull);
    EXPECT_EQ(queue.Push({"r"}, "10.0.0.1", 3), TPush::AddressStillFull);
    EXPECT_EQ(queue.Push({"r"}, "10.0.0.2", 1), TPush::Queued) << "another host is not affected";
    EXPECT_EQ(queue.DatagramsForAddress("10.0.0.1"), 4u);
    queue.Pop();  // 10.0.0.1: 3 left
    EXPECT_EQ(queue.Push({"r"}, "10.0.0.1", 3), TPush::Queued);
    EXPECT_EQ(queue.Push({"r"}, "10.0.0.1", 4), TPush::AddressStillFull);
    DrainAll(queue);
    // Drained, it is reported full afresh.
    queue.Push({"r", "r", "r", "r"}, "10.0.0.1", 1);
    EXPECT_EQ(queue.Push({"r"}, "10.0.0.1", 1), TPush::AddressFull);
  }
}

// An address under its bounds has room for one more reply, taken whole
// however long; then it has none until it has drained under them again.
TEST(SendQueue, AnAddressWithRoomTakesOneMoreReplyWholeThenHasNone) {
  for (const TFourRepliesBound& c : FourRepliesBounds()) {
    SCOPED_TRACE(c.name);
    TSendQueue queue;
    queue.SetLimits(c.limits);
    EXPECT_TRUE(queue.HasRoom("10.0.0.1")) << "nothing waits";
    ASSERT_EQ(queue.Push({"r", "r", "r"}, "10.0.0.1", 1), TPush::Queued);
    EXPECT_TRUE(queue.HasRoom("10.0.0.1"));
    EXPECT_EQ(queue.Push({"r", "r", "r"}, "10.0.0.1", 2), TPush::Queued) << "3 + 3 past 4: whole";
    EXPECT_FALSE(queue.HasRoom("10.0.0.1"));
    EXPECT_EQ(queue.Push({"r"}, "10.0.0.1", 3), TPush::AddressFull);
    EXPECT_TRUE(queue.HasRoom("10.0.0.2")) << "another host is not affected";
    queue.Pop();
    queue.Pop();
    EXPECT_FALSE(queue.HasRoom("10.0.0.1")) << "at its bound, not under it";
    queue.Pop();
    EXPECT_TRUE(queue.HasRoom("10.0.0.1"));
    EXPECT_EQ(queue.DatagramsForAddress("10.0.0.1"), 3u);
  }
}

// A reply held elsewhere counts for its address, in its bounds and in the
// shared bound, without a turn of its own; its room given back, it is taken
// whatever waits.
TEST(SendQueue, HeldRepliesCountAsWaitingForTheirAddress) {
  const std::string piece(100, 'p');
  const size_t one = Cost({piece});
  TSendQueue queue;
  queue.SetLimits({4, size_t{1} << 30, size_t{1} << 30});
  queue.Hold("10.0.0.1", 4, 4 * one);
  EXPECT_FALSE(queue.HasRoom("10.0.0.1"));
  EXPECT_EQ(queue.Push({piece}, "10.0.0.1", 1), TPush::AddressFull);
  EXPECT_TRUE(queue.Empty());
  EXPECT_EQ(queue.Pop().Text, "") << "a held reply has no turn";
  EXPECT_EQ(queue.Datagrams(), 0u);
  EXPECT_EQ(queue.HeldDatagrams(), 4u);
  EXPECT_EQ(queue.HeldBytes(), 4 * one);
  EXPECT_EQ(queue.HeldDatagramsForAddress("10.0.0.1"), 4u);

  // One held reply's room comes back: the address is at 3 of 4, but that
  // reply, given its room, is taken even of 2 datagrams.
  queue.Unhold("10.0.0.1", 1, one);
  EXPECT_EQ(queue.Push({piece, piece}, "10.0.0.1", 1, "", TSendQueue::TAdmission::RoomWasHeld),
            TPush::Queued);
  EXPECT_EQ(queue.DatagramsForAddress("10.0.0.1"), 2u);
  EXPECT_EQ(queue.HeldDatagramsForAddress("10.0.0.1"), 3u);
  EXPECT_EQ(queue.Addresses(), 1u);

  // Drained and given back, nothing is left counted.
  while (!queue.Empty()) queue.Pop();
  EXPECT_EQ(queue.HeldDatagramsForAddress("10.0.0.1"), 3u);
  queue.Unhold("10.0.0.1", 3, 3 * one);
  EXPECT_EQ(queue.HeldDatagrams(), 0u);
  EXPECT_EQ(queue.HeldBytes(), 0u);
  EXPECT_EQ(queue.Bytes(), 0u);
  EXPECT_EQ(queue.Datagrams(), 0u);
  EXPECT_EQ(queue.Destinations(), 0u);
  EXPECT_TRUE(queue.HasRoom("10.0.0.1"));
}

// Held bytes fill the shared bound as queued ones do, and a host with only
// held replies counts among those that share it.
TEST(SendQueue, HeldRepliesTakeTheirPartOfTheSharedBound) {
  const std::string piece(100, 'p');
  const size_t one = Cost({piece});
  TSendQueue queue;
  queue.SetLimits({1000, size_t{1} << 30, one * 10});
  queue.Hold("10.0.0.1", 4, 4 * one);
  ASSERT_EQ(queue.Push({piece, piece, piece, piece, piece, piece}, "10.0.0.2", 1), TPush::Queued);
  // 4 held and 6 queued reach the bound: two hosts share it, 5 each.
  EXPECT_FALSE(queue.HasRoom("10.0.0.2"));
  EXPECT_EQ(queue.Push({piece}, "10.0.0.2", 1), TPush::QueueFull);
  EXPECT_TRUE(queue.HasRoom("10.0.0.1"));
  // A third host: shares of 3 and a third.
  EXPECT_TRUE(queue.HasRoom("10.0.0.3"));
  queue.Unhold("10.0.0.1", 4, 4 * one);
  // 6 queued, under the bound: room for all.
  EXPECT_TRUE(queue.HasRoom("10.0.0.2"));
}

// The shared bound: the hosts that filled it are held to their fair share,
// and a host holding less than its share still gets its replies in.
TEST(SendQueue, ALightAddressIsAdmittedWhileAHeavyOneHoldsTheSharedBound) {
  const std::string piece(100, 'p');
  const size_t one = Cost({piece});
  TSendQueue queue;
  // Each address may hold more than the whole shared bound of 10 datagrams.
  queue.SetLimits({1000, one * 20, one * 10});
  for (uint16_t port = 1000; port < 1010; ++port) {
    ASSERT_EQ(queue.Push({piece}, "10.0.0.1", port), TPush::Queued);
  }
  EXPECT_EQ(queue.Bytes(), queue.Limits().MaxBytes);
  // The heavy host is at the whole bound: refused, once reported.
  EXPECT_EQ(queue.Push({piece}, "10.0.0.1", 1), TPush::QueueFull);
  EXPECT_EQ(queue.Push({piece}, "10.0.0.1", 2), TPush::QueueStillFull);
  // Two hosts waiting: a share is 5 datagrams; the light one gets up to it.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(queue.Push({piece}, "10.0.0.2", 1), TPush::Queued) << i;
  }
  EXPECT_EQ(queue.Push({piece}, "10.0.0.2", 1), TPush::QueueFull);
  EXPECT_FALSE(queue.HasRoom("10.0.0.2"));
  // A third host: shares of 3 and a third. Under its share, it takes one
  // reply whole, even of 4; then it is past it.
  EXPECT_TRUE(queue.HasRoom("10.0.0.3"));
  EXPECT_EQ(queue.Push({piece, piece, piece, piece}, "10.0.0.3", 1), TPush::Queued);
  EXPECT_FALSE(queue.HasRoom("10.0.0.3"));
  EXPECT_EQ(queue.Push({piece}, "10.0.0.3", 1), TPush::QueueFull);
  EXPECT_EQ(queue.Bytes(), 19 * one);
  EXPECT_EQ(queue.Datagrams(), 19u);
  EXPECT_EQ(queue.BytesForAddress("10.0.0.1"), 10 * one);
  // Once the heavy host has drained below the bound, it is taken again.
  for (int i = 0; i < 19; ++i) queue.Pop();
  EXPECT_TRUE(queue.Empty());
  EXPECT_EQ(queue.Push({piece}, "10.0.0.1", 1), TPush::Queued);
}

// The shares of late addresses are small, but their sum is not: twice the
// shared bound stops every address, the one reply that reached it past it.
TEST(SendQueue, NothingGoesPastTwiceTheSharedBound) {
  const std::string piece(100, 'p');
  const size_t one = Cost({piece});
  TSendQueue queue;
  queue.SetLimits({1000, one * 1000, one * 100});
  size_t refused = 0;
  for (int host = 1; host <= 250; ++host) {
    const std::string address =
        "10.0." + std::to_string(host / 200) + "." + std::to_string(host % 200 + 1);
    for (int i = 0; i < 100; ++i) {
      if (queue.Push({piece}, address, 1) != TPush::Queued) {
        ++refused;
        break;
      }
    }
    ASSERT_LE(queue.Bytes(), 2 * queue.Limits().MaxBytes + one) << host;
  }
  EXPECT_GT(refused, 0u);
  // Counts stay exact through it all.
  size_t popped = 0;
  while (!queue.Empty()) {
    queue.Pop();
    ++popped;
  }
  EXPECT_EQ(queue.Bytes(), 0u);
  EXPECT_EQ(queue.Datagrams(), 0u);
  EXPECT_GT(popped, 100u);
}

TEST(SendQueue, AReplyRefusedWholeLeavesTheCountsAlone) {
  TSendQueue queue;
  queue.SetLimits({3, size_t{1} << 30, size_t{1} << 30});
  queue.Push({"a", "b", "c"}, "10.0.0.1", 1);
  const size_t bytes = queue.Bytes();
  EXPECT_EQ(queue.Push({"d", "e"}, "10.0.0.1", 2), TPush::AddressFull);
  EXPECT_EQ(queue.Bytes(), bytes);
  EXPECT_EQ(queue.Datagrams(), 3u);
  EXPECT_EQ(queue.DatagramsFor("10.0.0.1", 2), 0u);
  EXPECT_EQ(queue.Destinations(), 1u);
  EXPECT_EQ(queue.Push({}, "10.0.0.1", 2), TPush::Queued) << "an empty reply costs nothing";
  EXPECT_EQ(queue.Destinations(), 1u);
}

}  // namespace
}  // namespace vorelan
