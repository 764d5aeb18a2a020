// The socket component on 127.0.0.1, against a plain POSIX peer.
#include <gtest/gtest.h>

#include <QTimer>

#include <string>
#include <vector>

#include "platform/qt/qt_timer.h"
#include "platform/qt/qt_udp_component.h"
#include "tests/qt/qt_app.h"
#include "tests/support/udp_peer.h"

namespace vorelan {
namespace {

using testing::App;
using testing::ProcessEventsUntil;

// A loopback peer of the component, whose replies arrive while the Qt loop
// runs (the component answers from it).
class PosixPeer : public testing::TUdpPeer {
 public:
  void Send(uint16_t port, const std::string& text) { ASSERT_TRUE(SendTo(port, text)); }
  // Waits up to `ms` for a datagram while running the Qt loop.
  bool ReceiveWhileLooping(std::string& text, int ms = 2000) {
    return ProcessEventsUntil([&] { return Receive(text, 0); }, ms);
  }
};

TEST(QtUDPComponent, ReceivesWithSenderAndRepliesToIt) {
  App();
  TQtUDPComponent udp;
  EXPECT_FALSE(udp.Connected());
  std::string reason;
  ASSERT_TRUE(udp.Listen(0, "0.0.0.0", reason)) << reason;
  ASSERT_TRUE(udp.Connected());
  ASSERT_NE(udp.LocalPort(), 0);

  std::vector<std::string> received;
  std::vector<uint16_t> senderPorts;
  udp.OnReceive = [&](const std::string& text, const std::string& address, uint16_t port,
                      const std::string& local) {
    received.push_back(text);
    senderPorts.push_back(port);
    EXPECT_EQ(address, "127.0.0.1");
    EXPECT_EQ(local, "127.0.0.1");
    udp.SendMessage("re:" + text, address, port, "");
  };

  PosixPeer peer;
  // A long datagram comes whole; an empty one is still a datagram.
  const std::string big(40000, 'x');
  for (const std::string& text : {std::string("test;"), big, std::string()}) {
    peer.Send(udp.LocalPort(), text);
    std::string reply;
    ASSERT_TRUE(peer.ReceiveWhileLooping(reply)) << text.size();
    EXPECT_EQ(reply, "re:" + text);
  }
  ASSERT_EQ(received.size(), 3u);
  EXPECT_EQ(senderPorts, std::vector<uint16_t>(3, peer.Port()));
}

TEST(QtUDPComponent, NeverReentersWhileADatagramIsHandled) {
  App();
  TQtUDPComponent udp;
  std::string reason;
  ASSERT_TRUE(udp.Listen(0, "127.0.0.1", reason));
  PosixPeer peer;

  // One handler runs a nested event loop, as a modal message box does, while
  // more datagrams arrive and a timer keeps firing. It comes after more than
  // one event's worth of datagrams, so that it runs from a follow-up turn
  // rather than from Qt's own receive signal.
  TQtTimerFactory timers;
  auto timer = timers.CreateTimer();
  int ticks = 0;
  timer->SetInterval(5);
  timer->OnTimer = [&] { ++ticks; };
  timer->SetEnabled(true);

  int depth = 0, maxDepth = 0;
  std::vector<std::string> order;
  udp.OnReceive = [&](const std::string& text, const std::string&, uint16_t, const std::string&) {
    ++depth;
    maxDepth = std::max(maxDepth, depth);
    order.push_back(text);
    if (text == "nest") {
      for (int i = 1; i <= 4; ++i) peer.Send(udp.LocalPort(), "late" + std::to_string(i));
      const int before = ticks;
      ProcessEventsUntil([&] { return ticks >= before + 5; });
      EXPECT_GE(ticks, before + 5) << "timers stopped during the nested loop";
    }
    --depth;
  };
  std::vector<std::string> expected;
  for (int i = 0; i < TQtUDPComponent::kMaxDatagramsPerEvent + 5; ++i)
    expected.push_back("early" + std::to_string(i));
  expected.push_back("nest");
  for (int i = 1; i <= 4; ++i) expected.push_back("late" + std::to_string(i));
  for (size_t i = 0; i + 4 < expected.size(); ++i) peer.Send(udp.LocalPort(), expected[i]);
  ASSERT_TRUE(ProcessEventsUntil([&] { return order.size() == expected.size(); }));
  EXPECT_EQ(maxDepth, 1);
  EXPECT_EQ(order, expected);
}

// A handler may listen anew (the listen retry runs from timers, which keep
// firing in a modal box's loop): the new socket is read once it returns,
// even when its datagrams came during that loop.
TEST(QtUDPComponent, ASocketListenedOnDuringAHandlerIsReadAfterIt) {
  App();
  TQtUDPComponent udp;
  std::string reason;
  ASSERT_TRUE(udp.Listen(0, "127.0.0.1", reason));
  PosixPeer peer;
  std::vector<std::string> order;
  udp.OnReceive = [&](const std::string& text, const std::string&, uint16_t, const std::string&) {
    order.push_back(text);
    if (text != "move") return;
    std::string why;
    ASSERT_TRUE(udp.Listen(0, "127.0.0.1", why)) << why;
    peer.Send(udp.LocalPort(), "on the new socket");
    ProcessEventsUntil([] { return false; }, 50);
  };
  peer.Send(udp.LocalPort(), "move");
  ASSERT_TRUE(ProcessEventsUntil([&] { return order.size() == 2; }));
  EXPECT_EQ(order, (std::vector<std::string>{"move", "on the new socket"}));
}

TEST(QtUDPComponent, ABurstIsHandledWhole) {
  App();
  TQtUDPComponent udp;
  std::string reason;
  ASSERT_TRUE(udp.Listen(0, "127.0.0.1", reason));
  int count = 0;
  udp.OnReceive = [&](const std::string&, const std::string&, uint16_t, const std::string&) {
    ++count;
  };
  PosixPeer peer;
  // More than one event's worth: the rest must be picked up on later turns.
  const int n = TQtUDPComponent::kMaxDatagramsPerEvent * 3;
  for (int i = 0; i < n; ++i) peer.Send(udp.LocalPort(), "p" + std::to_string(i));
  EXPECT_TRUE(ProcessEventsUntil([&] { return count == n; }));
  EXPECT_EQ(count, n);
}

TEST(QtUDPComponent, WithoutAHandlerDatagramsAreDroppedAndTheSocketKeepsReading) {
  App();
  TQtUDPComponent udp;
  std::string reason;
  ASSERT_TRUE(udp.Listen(0, "127.0.0.1", reason));
  PosixPeer peer;
  peer.Send(udp.LocalPort(), "dropped1");
  peer.Send(udp.LocalPort(), "dropped2");
  ProcessEventsUntil([] { return false; }, 100);
  std::vector<std::string> received;
  udp.OnReceive = [&](const std::string& text, const std::string&, uint16_t, const std::string&) {
    received.push_back(text);
  };
  peer.Send(udp.LocalPort(), "kept");
  EXPECT_TRUE(ProcessEventsUntil([&] { return !received.empty(); }));
  ProcessEventsUntil([] { return false; }, 100);
  EXPECT_EQ(received, std::vector<std::string>{"kept"});
}

// Bound to every address, the component tells which one each datagram was
// sent to, and a reply sent from it reaches a client whose socket is
// connected to that address (and hears nothing from any other).
TEST(QtUDPComponent, RepliesLeaveFromTheAddressTheRequestWasSentTo) {
  App();
  TQtUDPComponent udp;
  std::string reason;
  ASSERT_TRUE(udp.Listen(0, "0.0.0.0", reason)) << reason;
  std::vector<std::string> locals;
  udp.OnReceive = [&](const std::string& text, const std::string& address, uint16_t port,
                      const std::string& local) {
    locals.push_back(local);
    // "same": from the address it came to; "other": from another one.
    udp.SendMessage("re:" + text, address, port, text == "other" ? "127.0.0.1" : local);
  };
  for (const char* server : {"127.0.0.5", "127.0.0.1"}) {
    SCOPED_TRACE(server);
    PosixPeer peer;
    ASSERT_TRUE(peer.Connect(udp.LocalPort(), server));
    locals.clear();
    ASSERT_TRUE(peer.SendTo(udp.LocalPort(), "same", server));
    std::string reply;
    ASSERT_TRUE(peer.ReceiveWhileLooping(reply));
    EXPECT_EQ(reply, "re:same");
    EXPECT_EQ(locals, std::vector<std::string>{server});
  }
  // The proof that the source matters: a reply from 127.0.0.1 never reaches
  // a socket connected to 127.0.0.5.
  PosixPeer peer;
  ASSERT_TRUE(peer.Connect(udp.LocalPort(), "127.0.0.5"));
  ASSERT_TRUE(peer.SendTo(udp.LocalPort(), "other", "127.0.0.5"));
  std::string reply;
  EXPECT_FALSE(peer.ReceiveWhileLooping(reply, 300));
  // An address that cannot be a source (a broadcast) lets the system choose.
  PosixPeer plain;
  EXPECT_EQ(udp.SendMessage("b", "127.0.0.1", plain.Port(), "127.255.255.255"), 1);
  EXPECT_EQ(udp.SendMessage("c", "127.0.0.1", plain.Port(), "255.255.255.255"), 1);
  EXPECT_TRUE(plain.ReceiveWhileLooping(reply));
  EXPECT_EQ(reply, "b");
  EXPECT_TRUE(plain.ReceiveWhileLooping(reply));
  EXPECT_EQ(reply, "c");
}

TEST(QtUDPComponent, RefusesWhatCannotWorkAndSaysWhy) {
  App();
  TQtUDPComponent first;
  std::string reason;
  ASSERT_TRUE(first.Listen(0, "0.0.0.0", reason));
  // A port in use is refused, not shared, in the system's words.
  TQtUDPComponent second;
  EXPECT_FALSE(second.Listen(first.LocalPort(), "0.0.0.0", reason));
  EXPECT_EQ(reason, "Address already in use");
  EXPECT_FALSE(second.Connected());
  EXPECT_EQ(second.SendMessage("x", "127.0.0.1", first.LocalPort(), ""), 0);
  // An address that is not on this machine (TEST-NET-1).
  EXPECT_FALSE(second.Listen(0, "192.0.2.1", reason));
  EXPECT_EQ(reason, "Cannot assign requested address");
  EXPECT_FALSE(second.Listen(0, "not an address", reason));
  EXPECT_EQ(reason, "not an IPv4 address");
  // Nothing can be sent to a bad destination; the caller keeps the datagram.
  EXPECT_EQ(first.SendMessage("x", "nowhere", 7000, ""), 0);
  EXPECT_EQ(first.SendMessage("x", "127.0.0.1", 0, ""), 0);
  // Listening again closes the old socket and binds anew.
  const uint16_t port = first.LocalPort();
  EXPECT_TRUE(first.Listen(port, "0.0.0.0", reason));
  EXPECT_EQ(first.LocalPort(), port);
}

TEST(QtTimer, FiresWhileEnabledOnly) {
  App();
  TQtTimerFactory factory;
  auto timer = factory.CreateTimer();
  EXPECT_FALSE(timer->Enabled());
  EXPECT_EQ(timer->Interval(), 1000);
  int ticks = 0;
  timer->OnTimer = [&] { ++ticks; };
  timer->SetInterval(5);
  timer->SetEnabled(true);
  EXPECT_TRUE(ProcessEventsUntil([&] { return ticks >= 3; }));
  timer->SetEnabled(false);
  const int stopped = ticks;
  ProcessEventsUntil([] { return false; }, 50);
  EXPECT_EQ(ticks, stopped);
}

}  // namespace
}  // namespace vorelan
