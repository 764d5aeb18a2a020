// The Win32 socket component on 127.0.0.1: the door's socket, its events
// carried by the event window's messages, against the door's client socket.
#include "platform/win32/win32_udp_component.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/udp_client_socket.h"
#include "platform/win32/win32_timer.h"

namespace vorelan {
namespace {

void DispatchWaiting() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// Runs the messages until Done holds or Ms pass; true when it held.
bool DispatchUntil(const std::function<bool()>& Done, int Ms = 5000) {
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(Ms);
  while (!Done()) {
    if (GetTickCount64() > deadline) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    DispatchWaiting();
  }
  return true;
}

constexpr uint32_t kLoopback = 0x7F000001;

// A till's socket, connected to the component's port.
class TPeer {
 public:
  explicit TPeer(uint16_t Port) {
    std::string reason;
    EXPECT_TRUE(fSocket.Open(reason) && fSocket.Bind(kLoopback, reason) &&
                fSocket.Connect(kLoopback, Port, reason))
        << reason;
  }
  uint16_t Port() const { return fSocket.LocalPort(); }
  void Send(const std::string& Datagram) {
    std::string reason;
    ASSERT_TRUE(fSocket.Send(Datagram, reason)) << reason;
  }
  // The next datagram while the messages run, or "(none)".
  std::string ReceiveWhileDispatching() {
    std::string datagram, reason;
    bool got = false;
    DispatchUntil([&] {
      got = fSocket.Receive(datagram, 0, reason) == TUdpClientSocket::TReceived::Datagram;
      return got;
    });
    return got ? datagram : "(none)";
  }

 private:
  TUdpClientSocket fSocket;
};

TEST(Win32UDPComponent, ReceivesWithTheSenderAndRepliesToIt) {
  TWin32EventWindow window;
  TWin32UDPComponent udp(window);
  EXPECT_FALSE(udp.Connected());
  EXPECT_EQ(udp.LocalPort(), 0);
  std::string reason;
  ASSERT_TRUE(udp.Listen(0, "0.0.0.0", reason)) << reason;
  ASSERT_TRUE(udp.Connected());
  ASSERT_NE(udp.LocalPort(), 0);

  TPeer peer(udp.LocalPort());
  std::vector<std::string> received;
  udp.OnReceive = [&](const std::string& text, const std::string& address, uint16_t port,
                      const std::string& local) {
    received.push_back(text);
    EXPECT_EQ(address, "127.0.0.1");
    EXPECT_EQ(port, peer.Port());
    EXPECT_EQ(local, "127.0.0.1");
    EXPECT_EQ(udp.SendMessage("re:" + text, address, port, local),
              static_cast<int>(text.size()) + 3);
  };
  // A long datagram comes whole; an empty one is still a datagram.
  const std::vector<std::string> sent = {"test;", std::string(40000, 'x'), ""};
  for (const std::string& text : sent) {
    peer.Send(text);
    EXPECT_EQ(peer.ReceiveWhileDispatching(), "re:" + text) << text.size();
  }
  EXPECT_EQ(received, sent);
}

// A handler that opens a modal box runs a nested message loop, in which the
// socket's events keep coming and timers keep firing: the datagrams that came
// meanwhile are handled after it returns, in order, never inside it.
TEST(Win32UDPComponent, NeverReentersWhileADatagramIsHandled) {
  TWin32EventWindow window;
  TWin32UDPComponent udp(window);
  std::string reason;
  ASSERT_TRUE(udp.Listen(0, "127.0.0.1", reason)) << reason;
  TPeer peer(udp.LocalPort());
  TWin32TimerFactory timers(window);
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
      for (int i = 1; i <= 4; ++i) peer.Send("late" + std::to_string(i));
      const int before = ticks;
      DispatchUntil([&] { return ticks >= before + 5; });
      EXPECT_GE(ticks, before + 5) << "timers stopped during the nested loop";
    }
    --depth;
  };
  // More than one read's worth before the nested loop, so that it runs from
  // the middle of a batch.
  std::vector<std::string> expected;
  for (int i = 0; i < TUdpServerSocket::kMaxBatch + 5; ++i)
    expected.push_back("early" + std::to_string(i));
  expected.push_back("nest");
  for (int i = 1; i <= 4; ++i) expected.push_back("late" + std::to_string(i));
  for (size_t i = 0; i + 4 < expected.size(); ++i) peer.Send(expected[i]);
  ASSERT_TRUE(DispatchUntil([&] { return order.size() == expected.size(); }));
  EXPECT_EQ(maxDepth, 1);
  EXPECT_EQ(order, expected);
}

// The listen retry runs from timers, which keep firing in a modal box's
// loop: the new socket is read once the handler returns, even when its
// datagrams came during that loop; what was left of the old socket's batch
// goes with it.
TEST(Win32UDPComponent, ASocketListenedOnDuringAHandlerIsReadAfterIt) {
  TWin32EventWindow window;
  TWin32UDPComponent udp(window);
  std::string reason;
  ASSERT_TRUE(udp.Listen(0, "127.0.0.1", reason)) << reason;
  TPeer oldPeer(udp.LocalPort());
  std::unique_ptr<TPeer> newPeer;
  std::vector<std::string> order;
  udp.OnReceive = [&](const std::string& text, const std::string&, uint16_t, const std::string&) {
    order.push_back(text);
    if (text != "move") return;
    std::string why;
    ASSERT_TRUE(udp.Listen(0, "127.0.0.1", why)) << why;
    newPeer = std::make_unique<TPeer>(udp.LocalPort());
    newPeer->Send("on the new socket");
    DispatchUntil([] { return false; }, 50);
  };
  oldPeer.Send("move");
  oldPeer.Send("after the move, on the old socket");
  ASSERT_TRUE(DispatchUntil([&] { return order.size() >= 2; }));
  DispatchUntil([] { return false; }, 100);
  EXPECT_EQ(order, (std::vector<std::string>{"move", "on the new socket"}));
}

TEST(Win32UDPComponent, ABurstIsHandledWholeAndWithoutAHandlerDropped) {
  TWin32EventWindow window;
  TWin32UDPComponent udp(window);
  std::string reason;
  ASSERT_TRUE(udp.Listen(0, "127.0.0.1", reason)) << reason;
  TPeer peer(udp.LocalPort());
  peer.Send("dropped");
  DispatchUntil([] { return false; }, 100);
  EXPECT_FALSE(udp.DatagramWaiting()) << "read and dropped";

  int count = 0;
  udp.OnReceive = [&](const std::string&, const std::string&, uint16_t, const std::string&) {
    ++count;
  };
  // More than one event's worth: the rest is picked up on later turns.
  const int n = TWin32UDPComponent::kMaxDatagramsPerEvent * 3;
  for (int i = 0; i < n; ++i) peer.Send("p" + std::to_string(i));
  EXPECT_TRUE(DispatchUntil([&] { return count == n; }));
  EXPECT_EQ(count, n);
}

TEST(Win32UDPComponent, RefusesWhatCannotWorkAndSaysWhy) {
  TWin32EventWindow window;
  TWin32UDPComponent first(window);
  std::string reason;
  ASSERT_TRUE(first.Listen(0, "0.0.0.0", reason)) << reason;
  // A port in use is refused, not shared, in the words used on Linux.
  TWin32EventWindow otherWindow;
  TWin32UDPComponent second(otherWindow);
  EXPECT_FALSE(second.Listen(first.LocalPort(), "0.0.0.0", reason));
  EXPECT_EQ(reason, "Address already in use");
  EXPECT_FALSE(second.Connected());
  EXPECT_EQ(second.SendMessage("x", "127.0.0.1", first.LocalPort(), ""), 0);
  EXPECT_FALSE(second.Listen(0, "not an address", reason));
  EXPECT_EQ(reason, "not an IPv4 address");
  // Nothing can be sent to a bad destination; the caller keeps the datagram.
  EXPECT_EQ(first.SendMessage("x", "nowhere", 7000, ""), 0);
  EXPECT_EQ(first.SendMessage("x", "127.0.0.1", 0, ""), 0);
  // Listening again closes the old socket and binds anew, on the same port.
  const uint16_t port = first.LocalPort();
  EXPECT_TRUE(first.Listen(port, "0.0.0.0", reason)) << reason;
  EXPECT_EQ(first.LocalPort(), port);
}

}  // namespace
}  // namespace vorelan
