// The socket component on 127.0.0.1: the contract every port's component
// keeps, and what only this one is checked for here (the reply's source,
// against a plain POSIX peer that can send to any loopback address).
#include <gtest/gtest.h>

#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "platform/qt/qt_timer.h"
#include "platform/qt/qt_udp_component.h"
#include "tests/qt/qt_app.h"
#include "tests/support/udp_component_contract.h"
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

// The loop the component's events come from, for the contract's bodies.
bool RunQtUntil(const std::function<bool()>& Done, int Ms) { return ProcessEventsUntil(Done, Ms); }

TEST(QtUDPComponent, ReceivesWithTheSenderAndRepliesToIt) {
  App();
  TQtUDPComponent udp;
  testing::ExpectReceivesWithTheSenderAndRepliesToIt(udp, RunQtUntil);
}

TEST(QtUDPComponent, NeverReentersWhileADatagramIsHandled) {
  App();
  TQtUDPComponent udp;
  TQtTimerFactory timers;
  testing::ExpectNeverReentersWhileADatagramIsHandled(udp, timers, RunQtUntil);
}

TEST(QtUDPComponent, ASocketListenedOnDuringAHandlerIsReadAfterIt) {
  App();
  TQtUDPComponent udp;
  testing::ExpectASocketListenedOnDuringAHandlerIsReadAfterIt(udp, RunQtUntil);
}

TEST(QtUDPComponent, WithoutAHandlerDroppedAndABurstHandledWhole) {
  App();
  TQtUDPComponent udp;
  testing::ExpectWithoutAHandlerDroppedAndABurstHandledWhole(
      udp, TQtUDPComponent::kMaxDatagramsPerEvent * 3, RunQtUntil);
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
  TQtUDPComponent second;
  testing::ExpectRefusesWhatCannotWorkAndSaysWhy(first, second);
  // An address that is not on this machine (TEST-NET-1); Wine binds the
  // Win32 component to it all the same.
  std::string reason;
  EXPECT_FALSE(second.Listen(0, "192.0.2.1", reason));
  EXPECT_EQ(reason, "Cannot assign requested address");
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
