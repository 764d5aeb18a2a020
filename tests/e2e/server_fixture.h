// The end-to-end fixture: the real server, started headless on a free port in
// a fresh temporary directory on the catalogue the test gives and stopped (by
// its process id) when the test ends, and the helpers that talk to it as its
// clients do, each bounded by a timeout.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "tests/support/server_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/udp_peer.h"
#include "tools/protocol_client.h"

namespace vorelan::e2e {

using testing::ReadWholeFile;

// How long a client waits for a reply, counted again after each part.
inline constexpr int kReplyTimeoutMs = 5000;

class ServerTest : public ::testing::Test {
 protected:
  // Writes the settings (a free port, then the lines of MoreSettings) and
  // ACatalogue into Dir, starts the server there and waits until it listens.
  // An empty ACatalogue keeps the one Dir holds: a start again after a stop
  // or a kill. A failure here stops the test.
  void StartServer(const std::string& ACatalogue, const std::string& MoreSettings = "") {
    Port = FreeUdpPort();
    ASSERT_NE(Port, 0);
    WriteServerData(Dir.Path(), Port, ACatalogue, MoreSettings);
    ASSERT_TRUE(Server.Start(Dir.Path()));
    ASSERT_TRUE(Server.WaitForStdout("Server en ecoute", 10000))
        << Server.Stdout() << Server.Stderr();
  }

  // Stops the server as closing its window does, and fails the test unless
  // it ends with status 0: its last checkpoint wrote every change it made
  // into the catalogue file, which then holds them all.
  void StopServer() {
    ASSERT_TRUE(Server.Terminate(10000)) << "the server did not stop: " << Server.Stderr();
    ASSERT_EQ(Server.ExitStatus(), 0) << Server.Stderr();
  }

  // Points the settings in Dir at a new free port (keeping MoreSettings), for
  // a start after a kill. Under Wine a program killed right after a send can
  // leave its socket to Wine's own server, bound until that server ends;
  // Windows itself and Linux free it with the process.
  void MoveToAFreshPort(const std::string& MoreSettings = "") {
    Port = FreeUdpPort();
    ASSERT_NE(Port, 0);
    WriteServerData(Dir.Path(), Port, "", MoreSettings);
  }

  // One request and its whole reply, sent from the local address From (the
  // system's choice when empty) to the server's address To, waiting at most
  // TimeoutMs. Keyword "test" without a message is the bare probe.
  client::TRequestResult Exchange(const std::string& Keyword,
                                  const std::optional<std::string>& Message,
                                  const std::string& From = "", const std::string& To = "127.0.0.1",
                                  int TimeoutMs = kReplyTimeoutMs) {
    client::TRequestOptions options;
    options.Host = To;
    options.Port = Port;
    options.TimeoutMs = TimeoutMs;
    options.LocalAddress = From;
    return client::SendRequest(options, Keyword, Message);
  }

  // The reply text of one request; a request left without reply fails the
  // test and gives "".
  std::string Request(const std::string& Keyword, const std::string& Message = "",
                      const std::string& From = "") {
    const client::TRequestResult result = Exchange(Keyword, Message, From);
    EXPECT_TRUE(result.Ok) << Keyword << ": " << result.Error;
    return result.Reply;
  }

  // Feeds the datagrams Peer receives to Assembler until the reply is whole;
  // false when a wait of TimeoutMs brings nothing.
  static bool ReceiveReply(testing::TUdpPeer& Peer, client::TReplyAssembler& Assembler,
                           int TimeoutMs = kReplyTimeoutMs) {
    std::string datagram;
    for (int datagrams = 0; datagrams < 1000; ++datagrams) {
      if (!Peer.Receive(datagram, TimeoutMs)) return false;
      if (Assembler.Feed(datagram) == client::TReplyAssembler::TFeed::Complete) return true;
    }
    return false;
  }

  testing::TTempDir Dir;
  uint16_t Port = 0;
  TServerProcess Server;
};

}  // namespace vorelan::e2e
