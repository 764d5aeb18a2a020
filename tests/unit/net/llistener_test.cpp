// The listener over a fake socket: what it says when it listens or cannot,
// the silent retries, and the status it gives.
#include "net/llistener.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fake_platform.h"
#include "tests/support/message_capture.h"

namespace vorelan {
namespace {

using testing::FakeUDPComponent;
using testing::MessageCapture;

// What one call wrote on standard output and standard error.
struct TSaid {
  std::string Out;
  std::string Err;
};

template <class TCall>
TSaid Said(TCall Call) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  Call();
  const std::string out = ::testing::internal::GetCapturedStdout();
  return {out, ::testing::internal::GetCapturedStderr()};
}

class ListenerTest : public ::testing::Test {
 protected:
  MessageCapture capture;
  FakeUDPComponent udp;
  int changes = 0;
};

// A port that cannot be bound is said once, with the address, the port and
// the system's reason; the retries are silent; listening at last is said,
// and so is a new failure after that.
TEST_F(ListenerTest, AFailureIsSaidOnceRetriedSilentlyAndTheListeningSaid) {
  TListener listener(&udp, 7001, "0.0.0.0");
  listener.OnChanged = [this] { ++changes; };
  udp.SetListenSucceeds(false);
  const std::string failure =
      "vorelan-server: cannot listen on 0.0.0.0:7001: Address already in use; trying again every "
      "second";
  TSaid said = Said([&] { EXPECT_FALSE(listener.Listen()); });
  EXPECT_EQ(said.Out, "");
  EXPECT_EQ(said.Err, failure + "\n");
  EXPECT_EQ(changes, 1);
  const TListenStatus failed = listener.Status();
  EXPECT_FALSE(failed.Listening);
  EXPECT_EQ(failed.Address, "0.0.0.0");
  EXPECT_EQ(failed.Port, 7001);
  EXPECT_EQ(failed.LastFailure, "Address already in use");

  udp.SetListenFailureReason("Cannot assign requested address");
  said = Said([&] {
    for (int i = 0; i < 3; ++i) listener.ListenIfClosed();
  });
  EXPECT_EQ(said.Out + said.Err, "");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(listener.Status().LastFailure, "Cannot assign requested address");
  EXPECT_EQ(capture.Trace().Count(), 1);
  EXPECT_EQ(capture.Trace().LastLine(), failure);

  // Listening at last: what clients and scripts wait for, and the notice
  // that closes the failure in the trace.
  udp.SetListenSucceeds(true);
  said = Said([&] { listener.ListenIfClosed(); });
  EXPECT_EQ(said.Out, "Server en ecoute\n");
  EXPECT_TRUE(listener.Listening());
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(capture.Trace().Count(), 2);
  EXPECT_EQ(capture.Trace().LastLine(), "vorelan-server: listening on 0.0.0.0:7001");
  const size_t calls = udp.ListenCalls().size();
  listener.ListenIfClosed();  // listening: no attempt
  EXPECT_EQ(udp.ListenCalls().size(), calls);

  // The socket went away and the port is taken meanwhile: said again, once.
  udp.SetConnected(false);
  udp.SetListenSucceeds(false);
  said = Said([&] {
    listener.ListenIfClosed();
    listener.ListenIfClosed();
    udp.SetListenSucceeds(true);
    listener.ListenIfClosed();
  });
  EXPECT_EQ(capture.Trace().Count(), 4);
  EXPECT_EQ(capture.Trace().Line(2),
            "vorelan-server: cannot listen on 0.0.0.0:7001: Cannot assign requested address; "
            "trying again every second");
  EXPECT_EQ(capture.Trace().LastLine(), "vorelan-server: listening on 0.0.0.0:7001");
  // "Server en ecoute" is written once in the life of the server.
  EXPECT_EQ(said.Out, "");
  EXPECT_EQ(changes, 4);
  EXPECT_TRUE(capture.Errors().empty());
  EXPECT_TRUE(capture.Warnings().empty());
}

// A start that listens at once is said on stderr only: the operator's trace
// is for what goes wrong.
TEST_F(ListenerTest, AFirstListenIsSaidOnStderrAndStdoutOnly) {
  TListener listener(&udp, 7000, "0.0.0.0");
  const TSaid said = Said([&] { EXPECT_TRUE(listener.Listen()); });
  EXPECT_EQ(said.Out, "Server en ecoute\n");
  EXPECT_EQ(said.Err, "vorelan-server: listening on 0.0.0.0:7000\n");
  EXPECT_EQ(capture.Trace().Count(), 0);
  EXPECT_EQ(udp.ListenAddresses(), std::vector<std::string>{"0.0.0.0"});
}

// Port 0: the system chooses, and the port it chose is what is said.
TEST_F(ListenerTest, APortChosenBySystemIsSaid) {
  udp.SetEphemeralPort(43817);
  TListener chosen(&udp, 0, "127.0.0.2");
  TSaid said = Said([&] { chosen.Listen(); });
  EXPECT_EQ(said.Err, "vorelan-server: listening on 127.0.0.2:43817 (port chosen by the system)\n");
  const TListenStatus status = chosen.Status();
  EXPECT_TRUE(status.Listening);
  EXPECT_EQ(status.Address, "127.0.0.2");
  EXPECT_EQ(status.Port, 43817);
  EXPECT_TRUE(status.PortChosenBySystem);
  EXPECT_EQ(status.LastFailure, "");

  udp.SetConnected(false);
  udp.SetListenSucceeds(false);
  udp.SetListenFailureReason("Permission denied");
  TListener refused(&udp, 0, "0.0.0.0");
  said = Said([&] { refused.Listen(); });
  EXPECT_EQ(said.Err,
            "vorelan-server: cannot listen on 0.0.0.0 (port chosen by the system): Permission "
            "denied; trying again every second\n");
  EXPECT_EQ(refused.Status().Port, 0);
}

TEST_F(ListenerTest, TheAddressIsBoundAtEachAttempt) {
  udp.SetListenSucceeds(false);
  TListener listener(&udp, 7002, "127.0.0.2");
  Said([&] {
    listener.Listen();
    listener.ListenIfClosed();
  });
  EXPECT_EQ(udp.ListenAddresses(), (std::vector<std::string>{"127.0.0.2", "127.0.0.2"}));
  EXPECT_EQ(udp.ListenCalls(), (std::vector<uint16_t>{7002, 7002}));
}

TEST_F(ListenerTest, WithoutASocketItNeverListens) {
  TListener listener(nullptr, 7000, "0.0.0.0");
  EXPECT_FALSE(listener.Listen());
  listener.ListenIfClosed();
  EXPECT_FALSE(listener.Status().Listening);
  EXPECT_EQ(listener.Status().Port, 7000);
  EXPECT_EQ(capture.Trace().Count(), 0);
}

}  // namespace
}  // namespace vorelan
