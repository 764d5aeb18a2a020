// The requests waiting to be handled: turns between client addresses, then
// between the ports of one address; the addresses that may not be handled
// passed over in their places; the bounds of each address and the shared
// bound; exact counts.
#include "net/lrequest_turns.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace vorelan {
namespace {

using TAdd = TRequestTurns::TAdd;

TWaitingRequest Request(const std::string& Id, const std::string& Address, uint16_t Port,
                        const std::string& Msg = "") {
  return {Id, Msg, {Address, Port, ""}};
}

const TRequestTurns::TMayHandle kAny = [](const std::string&) { return true; };

// Takes everything MayHandle accepts, as "id@address:port".
std::vector<std::string> TakeAll(TRequestTurns& Turns,
                                 const TRequestTurns::TMayHandle& MayHandle = kAny) {
  std::vector<std::string> order;
  TWaitingRequest next;
  while (Turns.Next(MayHandle, next)) {
    order.push_back(next.Id + "@" + next.From.Address + ":" + std::to_string(next.From.Port));
  }
  return order;
}

TEST(RequestTurns, AddressesTakeTurnsThenThePortsOfEachAddress) {
  TRequestTurns turns;
  // One host on three ports, each with two requests; another host on one.
  for (const uint16_t port : {uint16_t{1}, uint16_t{2}, uint16_t{3}}) {
    for (const char* which : {"a", "b"}) {
      ASSERT_EQ(turns.Add(Request("h" + std::to_string(port) + which, "10.0.0.1", port)),
                TAdd::Queued);
    }
  }
  for (const char* id : {"l1", "l2", "l3"}) turns.Add(Request(id, "10.0.0.2", 9));
  EXPECT_EQ(turns.Addresses(), 2u);
  EXPECT_EQ(turns.Requests(), 9u);
  EXPECT_EQ(TakeAll(turns),
            (std::vector<std::string>{"h1a@10.0.0.1:1", "l1@10.0.0.2:9", "h2a@10.0.0.1:2",
                                      "l2@10.0.0.2:9", "h3a@10.0.0.1:3", "l3@10.0.0.2:9",
                                      "h1b@10.0.0.1:1", "h2b@10.0.0.1:2", "h3b@10.0.0.1:3"}));
  EXPECT_TRUE(turns.Empty());
  EXPECT_EQ(turns.Requests(), 0u);
  EXPECT_EQ(turns.Bytes(), 0u);
  EXPECT_EQ(turns.Addresses(), 0u);
}

// A host whose replies have not left is passed over: the others take the
// turns, and it keeps its place for when it may be handled again.
TEST(RequestTurns, AnAddressPassedOverKeepsItsPlace) {
  TRequestTurns turns;
  for (const char* host : {"10.0.0.1", "10.0.0.2", "10.0.0.3"}) {
    turns.Add(Request("1", host, 1));
    turns.Add(Request("2", host, 1));
  }
  std::set<std::string> blocked{"10.0.0.1"};
  const TRequestTurns::TMayHandle mayHandle = [&](const std::string& Address) {
    return blocked.count(Address) == 0;
  };
  TWaitingRequest next;
  ASSERT_TRUE(turns.Next(mayHandle, next));
  EXPECT_EQ(next.Id + "@" + next.From.Address, "1@10.0.0.2");
  ASSERT_TRUE(turns.Next(mayHandle, next));
  EXPECT_EQ(next.Id + "@" + next.From.Address, "1@10.0.0.3");
  blocked.clear();
  EXPECT_EQ(TakeAll(turns, mayHandle), (std::vector<std::string>{"1@10.0.0.1:1", "2@10.0.0.2:1",
                                                                 "2@10.0.0.3:1", "2@10.0.0.1:1"}));

  // None may be handled: nothing is taken, nothing moves.
  turns.Add(Request("x", "10.0.0.1", 1));
  turns.Add(Request("y", "10.0.0.2", 1));
  const TRequestTurns::TMayHandle none = [](const std::string&) { return false; };
  EXPECT_FALSE(turns.Next(none, next));
  EXPECT_EQ(turns.Requests(), 2u);
  EXPECT_EQ(TakeAll(turns), (std::vector<std::string>{"x@10.0.0.1:1", "y@10.0.0.2:1"}));
}

TEST(RequestTurns, EachRequestKeepsItsMessageSenderAndLocalAddress) {
  TRequestTurns turns;
  const std::string message = "a;b;" + std::string(30000, 'm');
  turns.Add({"UPDATEARTICLE", message, {"10.0.0.7", 4321, "192.168.1.10"}});
  EXPECT_EQ(turns.Bytes(), TRequestTurns::WaitingSize(
                               {"UPDATEARTICLE", message, {"10.0.0.7", 4321, "192.168.1.10"}}));
  EXPECT_EQ(turns.BytesForAddress("10.0.0.7"), turns.Bytes());
  TWaitingRequest next;
  ASSERT_TRUE(turns.Next(kAny, next));
  EXPECT_EQ(next.Id, "UPDATEARTICLE");
  EXPECT_TRUE(next.Msg == message);
  EXPECT_EQ(next.From.Address, "10.0.0.7");
  EXPECT_EQ(next.From.Port, 4321);
  EXPECT_EQ(next.From.LocalAddress, "192.168.1.10");
  EXPECT_EQ(turns.Bytes(), 0u);
}

// One address is bounded over all its ports, in requests and in bytes; an
// address with nothing waiting takes any one request; the others are not
// affected.
TEST(RequestTurns, EachAddressIsBoundedOverAllItsPorts) {
  const size_t one = TRequestTurns::WaitingSize(Request("R", "10.0.0.1", 1));
  struct Case {
    const char* name;
    TRequestQueueLimits limits;
  };
  const Case cases[] = {
      {"requests", {3, size_t{1} << 30, size_t{1} << 30}},
      {"bytes", {1000, 3 * one, size_t{1} << 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TRequestTurns turns;
    turns.SetLimits(c.limits);
    EXPECT_EQ(turns.Add(Request("BIG", "10.0.0.1", 1, std::string(10 * one, 'b'))), TAdd::Queued)
        << "an address with nothing waiting takes one request, however long";
    TWaitingRequest next;
    turns.Next(kAny, next);
    for (uint16_t port = 1; port <= 3; ++port) {
      EXPECT_EQ(turns.Add(Request("R", "10.0.0.1", port)), TAdd::Queued) << port;
    }
    EXPECT_EQ(turns.Add(Request("R", "10.0.0.1", 4)), TAdd::AddressFull);
    EXPECT_EQ(turns.Add(Request("R", "10.0.0.2", 4)), TAdd::Queued);
    EXPECT_EQ(turns.RequestsForAddress("10.0.0.1"), 3u);
    EXPECT_EQ(turns.Requests(), 4u);
    turns.Next(kAny, next);  // one of 10.0.0.1's goes: room for one
    EXPECT_EQ(turns.Add(Request("R", "10.0.0.1", 4)), TAdd::Queued);
    EXPECT_EQ(turns.Add(Request("R", "10.0.0.1", 4)), TAdd::AddressFull);
    EXPECT_EQ(TakeAll(turns).size(), 4u);
    EXPECT_EQ(turns.Bytes(), 0u);
  }
}

// Past the shared bound only an address with nothing waiting gets one
// request in; twice the bound stops every one.
TEST(RequestTurns, TheSharedBoundLetsOnlyAnAddressWithNothingWaitingIn) {
  const size_t one = TRequestTurns::WaitingSize(Request("R", "10.0.0.1", 1));
  TRequestTurns turns;
  turns.SetLimits({1000, size_t{1} << 30, 4 * one});
  for (int i = 0; i < 4; ++i) ASSERT_EQ(turns.Add(Request("R", "10.0.0.1", 1)), TAdd::Queued);
  EXPECT_EQ(turns.Add(Request("R", "10.0.0.1", 1)), TAdd::QueueFull);
  for (int host = 2; host <= 5; ++host) {
    EXPECT_EQ(turns.Add(Request("R", "10.0.0." + std::to_string(host), 1)), TAdd::Queued) << host;
    EXPECT_EQ(turns.Add(Request("R", "10.0.0." + std::to_string(host), 1)), TAdd::QueueFull);
  }
  EXPECT_EQ(turns.Bytes(), 8 * one);
  EXPECT_EQ(turns.Add(Request("R", "10.0.0.6", 1)), TAdd::QueueFull);
  EXPECT_EQ(turns.Requests(), 8u);
}

}  // namespace
}  // namespace vorelan
