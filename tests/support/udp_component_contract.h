// What every port's UDP component must do, checked the same way for each
// (the Qt one, the Win32 one): each test of a port runs these bodies with
// its component, its timers and its way of running its event loop, against
// a till's socket made of the door's client socket (TLoopbackTill).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/udp_server_socket.h"
#include "platform/timer.h"
#include "platform/udp.h"

#include "tests/support/loopback_till.h"

namespace vorelan::testing {

// Runs the port's event loop until Done holds or Ms pass; true when it held.
using TRunLoopUntil = std::function<bool(const std::function<bool()>& Done, int Ms)>;

// Bound to every address: each datagram comes whole, with its sender and
// the address it was sent to, and a reply reaches the sender, from that
// address or from the system's choice.
inline void ExpectReceivesWithTheSenderAndRepliesToIt(TLUDPComponent& Udp,
                                                      const TRunLoopUntil& RunUntil) {
  EXPECT_FALSE(Udp.Connected());
  EXPECT_EQ(Udp.LocalPort(), 0);
  std::string reason;
  ASSERT_TRUE(Udp.Listen(0, "0.0.0.0", reason)) << reason;
  ASSERT_TRUE(Udp.Connected());
  ASSERT_NE(Udp.LocalPort(), 0);

  TLoopbackTill till(Udp.LocalPort());
  struct TCase {
    std::string Text;
    bool FromItsAddress;  // else from the system's choice ("")
  };
  // A long datagram comes whole; an empty one is still a datagram.
  const std::vector<TCase> cases = {{"test;", true}, {std::string(40000, 'x'), false}, {"", true}};
  std::vector<std::string> received;
  bool fromItsAddress = true;
  Udp.OnReceive = [&](const std::string& text, const std::string& address, uint16_t port,
                      const std::string& local) {
    received.push_back(text);
    EXPECT_EQ(address, "127.0.0.1");
    EXPECT_EQ(port, till.Port());
    EXPECT_EQ(local, "127.0.0.1");
    EXPECT_EQ(Udp.SendMessage("re:" + text, address, port, fromItsAddress ? local : ""),
              static_cast<int>(text.size()) + 3);
  };
  std::vector<std::string> sent;
  for (const TCase& c : cases) {
    fromItsAddress = c.FromItsAddress;
    till.Send(c.Text);
    EXPECT_EQ(till.ReceiveWhileLooping(RunUntil), "re:" + c.Text) << c.Text.size();
    sent.push_back(c.Text);
  }
  EXPECT_EQ(received, sent);
}

// A handler that opens a modal box runs a nested event loop, in which the
// socket's events keep coming and timers keep firing: the datagrams that
// came meanwhile are handled after it returns, in order, never inside it.
inline void ExpectNeverReentersWhileADatagramIsHandled(TLUDPComponent& Udp, TTimerFactory& Timers,
                                                       const TRunLoopUntil& RunUntil) {
  std::string reason;
  ASSERT_TRUE(Udp.Listen(0, "127.0.0.1", reason)) << reason;
  TLoopbackTill till(Udp.LocalPort());
  auto timer = Timers.CreateTimer();
  int ticks = 0;
  timer->SetInterval(5);
  timer->OnTimer = [&] { ++ticks; };
  timer->SetEnabled(true);

  int depth = 0, maxDepth = 0;
  std::vector<std::string> order;
  Udp.OnReceive = [&](const std::string& text, const std::string&, uint16_t, const std::string&) {
    ++depth;
    maxDepth = std::max(maxDepth, depth);
    order.push_back(text);
    if (text == "nest") {
      for (int i = 1; i <= 4; ++i) till.Send("late" + std::to_string(i));
      const int before = ticks;
      RunUntil([&] { return ticks >= before + 5; }, 5000);
      EXPECT_GE(ticks, before + 5) << "timers stopped during the nested loop";
    }
    --depth;
  };
  // More than one read's worth before the nested loop, so that it runs
  // after a first read: from a later turn of the loop, or from the middle
  // of one event's reads.
  std::vector<std::string> expected;
  for (int i = 0; i < TUdpServerSocket::kMaxBatch + 5; ++i) {
    expected.push_back("early" + std::to_string(i));
  }
  expected.push_back("nest");
  for (int i = 1; i <= 4; ++i) expected.push_back("late" + std::to_string(i));
  for (size_t i = 0; i + 4 < expected.size(); ++i) till.Send(expected[i]);
  ASSERT_TRUE(RunUntil([&] { return order.size() == expected.size(); }, 5000));
  EXPECT_EQ(maxDepth, 1);
  EXPECT_EQ(order, expected);
}

// The listen retry runs from timers, which keep firing in a modal box's
// loop: the new socket is read once the handler returns, even when its
// datagrams came during that loop; what was left of the old socket's
// datagrams goes with it.
inline void ExpectASocketListenedOnDuringAHandlerIsReadAfterIt(TLUDPComponent& Udp,
                                                               const TRunLoopUntil& RunUntil) {
  std::string reason;
  ASSERT_TRUE(Udp.Listen(0, "127.0.0.1", reason)) << reason;
  TLoopbackTill oldTill(Udp.LocalPort());
  std::unique_ptr<TLoopbackTill> newTill;
  std::vector<std::string> order;
  Udp.OnReceive = [&](const std::string& text, const std::string&, uint16_t, const std::string&) {
    order.push_back(text);
    if (text != "move") return;
    std::string why;
    ASSERT_TRUE(Udp.Listen(0, "127.0.0.1", why)) << why;
    newTill = std::make_unique<TLoopbackTill>(Udp.LocalPort());
    newTill->Send("on the new socket");
    RunUntil([] { return false; }, 50);
  };
  oldTill.Send("move");
  oldTill.Send("after the move, on the old socket");
  ASSERT_TRUE(RunUntil([&] { return order.size() >= 2; }, 5000));
  RunUntil([] { return false; }, 100);
  EXPECT_EQ(order, (std::vector<std::string>{"move", "on the new socket"}));
}

// Without a handler a datagram is read and dropped, and the socket keeps
// reading; a burst of more than one event's worth (Burst) is handled whole,
// the rest picked up on later turns.
inline void ExpectWithoutAHandlerDroppedAndABurstHandledWhole(TLUDPComponent& Udp, int Burst,
                                                              const TRunLoopUntil& RunUntil) {
  std::string reason;
  ASSERT_TRUE(Udp.Listen(0, "127.0.0.1", reason)) << reason;
  TLoopbackTill till(Udp.LocalPort());
  till.Send("dropped1");
  till.Send("dropped2");
  RunUntil([] { return false; }, 100);
  EXPECT_FALSE(Udp.DatagramWaiting()) << "read and dropped";

  std::vector<std::string> received;
  Udp.OnReceive = [&](const std::string& text, const std::string&, uint16_t, const std::string&) {
    received.push_back(text);
  };
  till.Send("kept");
  EXPECT_TRUE(RunUntil([&] { return !received.empty(); }, 5000));
  RunUntil([] { return false; }, 100);
  EXPECT_EQ(received, std::vector<std::string>{"kept"});

  received.clear();
  for (int i = 0; i < Burst; ++i) till.Send("p" + std::to_string(i));
  EXPECT_TRUE(RunUntil([&] { return static_cast<int>(received.size()) == Burst; }, 5000));
  EXPECT_EQ(static_cast<int>(received.size()), Burst);
}

// What cannot work is refused, in the words used on Linux: a port First
// listens on, for Second; an address that is not one; a bad destination
// (the caller keeps the datagram). Listening again closes the old socket
// and binds anew, on the same port.
inline void ExpectRefusesWhatCannotWorkAndSaysWhy(TLUDPComponent& First, TLUDPComponent& Second) {
  std::string reason;
  ASSERT_TRUE(First.Listen(0, "0.0.0.0", reason)) << reason;
  EXPECT_FALSE(Second.Listen(First.LocalPort(), "0.0.0.0", reason));
  EXPECT_EQ(reason, "Address already in use");
  EXPECT_FALSE(Second.Connected());
  EXPECT_EQ(Second.SendMessage("x", "127.0.0.1", First.LocalPort(), ""), 0);
  EXPECT_FALSE(Second.Listen(0, "not an address", reason));
  EXPECT_EQ(reason, "not an IPv4 address");
  EXPECT_EQ(First.SendMessage("x", "nowhere", 7000, ""), 0);
  EXPECT_EQ(First.SendMessage("x", "127.0.0.1", 0, ""), 0);
  const uint16_t port = First.LocalPort();
  EXPECT_TRUE(First.Listen(port, "0.0.0.0", reason)) << reason;
  EXPECT_EQ(First.LocalPort(), port);
}

}  // namespace vorelan::testing
