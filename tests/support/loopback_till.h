// A till's socket on 127.0.0.1, connected to a server socket's port: the
// door's client socket, so the same on every system. Header only.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/os/udp_client_socket.h"

namespace vorelan::testing {

class TLoopbackTill {
 public:
  static constexpr uint32_t kLoopback = 0x7F000001;

  explicit TLoopbackTill(uint16_t ServerPort) {
    std::string reason;
    fReady = fSocket.Open(reason) && fSocket.Bind(kLoopback, reason) &&
             fSocket.Connect(kLoopback, ServerPort, reason);
    EXPECT_TRUE(fReady) << reason;
  }
  // Bound and connected.
  bool Ready() const { return fReady; }
  uint16_t Port() const { return fSocket.LocalPort(); }
  void Send(const std::string& Datagram) {
    std::string reason;
    ASSERT_TRUE(fSocket.Send(Datagram, reason)) << reason;
  }
  // The next datagram within two seconds, or "(none)".
  std::string Receive() {
    std::string datagram, reason;
    return fSocket.Receive(datagram, 2000, reason) == TUdpClientSocket::TReceived::Datagram
               ? datagram
               : "(none)";
  }
  // The same while an event loop runs: RunUntil(Done, Ms) runs it until
  // Done holds or Ms pass (the server socket answers from that loop).
  std::string ReceiveWhileLooping(
      const std::function<bool(const std::function<bool()>& Done, int Ms)>& RunUntil) {
    std::string datagram, reason;
    bool got = false;
    RunUntil(
        [&] {
          got = fSocket.Receive(datagram, 0, reason) == TUdpClientSocket::TReceived::Datagram;
          return got;
        },
        2000);
    return got ? datagram : "(none)";
  }

 private:
  TUdpClientSocket fSocket;
  bool fReady = false;
};

}  // namespace vorelan::testing
