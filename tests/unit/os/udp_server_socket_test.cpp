// The server's socket on 127.0.0.1, on every system, against the door's own
// client socket: what a read gives of each datagram, how much one read
// takes, and what the socket refuses.
#include "platform/os/udp_server_socket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/loopback_till.h"

namespace vorelan {
namespace {

constexpr uint32_t kLoopback = 0x7F000001;

using testing::TLoopbackTill;

// Until a datagram waits, for two seconds at most.
bool WaitForADatagram(const TUdpServerSocket& Socket) {
  for (int i = 0; i < 2000 && !Socket.DatagramWaiting(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return Socket.DatagramWaiting();
}

// Every datagram read until Count have come (or two seconds passed).
std::vector<std::string> ReadUntil(TUdpServerSocket& Socket, size_t Count) {
  std::vector<std::string> read;
  for (int i = 0; i < 2000 && read.size() < Count; ++i) {
    const int got = Socket.ReceiveSome();
    for (int j = 0; j < got; ++j) read.emplace_back(Socket.Received(j).Data);
    if (got == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return read;
}

TEST(UdpServerSocket, ReadsEachDatagramWholeWithItsSenderAndWhereItWasSent) {
  TUdpServerSocket server;
  std::string reason;
  ASSERT_TRUE(server.Bind(kLoopback, 0, reason)) << reason;
  ASSERT_TRUE(server.IsOpen());
  ASSERT_NE(server.LocalPort(), 0);
  TLoopbackTill client(server.LocalPort());
  ASSERT_TRUE(client.Ready());

  // A long datagram comes whole; an empty one is still a datagram.
  const std::vector<std::string> sent = {"test;", std::string(40000, 'x'), ""};
  for (const std::string& datagram : sent) client.Send(datagram);
  ASSERT_TRUE(WaitForADatagram(server));
  std::vector<TReceivedDatagram> read;
  std::vector<std::string> texts;
  for (int i = 0; i < 2000 && texts.size() < sent.size(); ++i) {
    const int got = server.ReceiveSome();
    for (int j = 0; j < got; ++j) {
      read.push_back(server.Received(j));
      texts.emplace_back(server.Received(j).Data);
    }
    if (got == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(texts, sent);
  for (const TReceivedDatagram& datagram : read) {
    EXPECT_EQ(datagram.From, kLoopback);
    EXPECT_EQ(datagram.FromPort, client.Port());
    EXPECT_EQ(datagram.Destination, kLoopback);
  }
  EXPECT_FALSE(server.DatagramWaiting());
  EXPECT_EQ(server.ReceiveSome(), 0) << "nothing waits: the read returns at once";

  // The reply reaches the sender.
  EXPECT_TRUE(server.Send("re:test;", kLoopback, client.Port()));
  EXPECT_EQ(client.Receive(), "re:test;");
}

TEST(UdpServerSocket, AReadTakesABatchAtMostAndLeavesTheRestInOrder) {
  TUdpServerSocket server;
  std::string reason;
  ASSERT_TRUE(server.Bind(kLoopback, 0, reason)) << reason;
  TLoopbackTill client(server.LocalPort());
  ASSERT_TRUE(client.Ready());
  const int n = TUdpServerSocket::kMaxBatch + 3;
  std::vector<std::string> sent;
  for (int i = 0; i < n; ++i) {
    sent.push_back("d" + std::to_string(i));
    client.Send(sent.back());
  }
  ASSERT_TRUE(WaitForADatagram(server));
  // Let the last one arrive too: the first read must be a full batch.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const int first = server.ReceiveSome();
  EXPECT_EQ(first, TUdpServerSocket::kMaxBatch);
  std::vector<std::string> read;
  for (int j = 0; j < first; ++j) read.emplace_back(server.Received(j).Data);
  EXPECT_TRUE(server.DatagramWaiting());
  const std::vector<std::string> rest = ReadUntil(server, 3);
  read.insert(read.end(), rest.begin(), rest.end());
  EXPECT_EQ(read, sent);
  EXPECT_FALSE(server.DatagramWaiting());
}

TEST(UdpServerSocket, APortIsNeverSharedAndIsFreeOnceClosed) {
  TUdpServerSocket first;
  std::string reason;
  ASSERT_TRUE(first.Bind(0, 0, reason)) << reason;
  const uint16_t port = first.LocalPort();

  // Bound to every address or to one, a second socket is refused, in the
  // words administrators search for on every system.
  for (const uint32_t address : {0u, kLoopback}) {
    TUdpServerSocket second;
    reason.clear();
    EXPECT_FALSE(second.Bind(address, port, reason)) << address;
    EXPECT_EQ(reason, "Address already in use");
    EXPECT_FALSE(second.IsOpen());
  }

  // Binding again closes the socket held: its port is free at once.
  ASSERT_TRUE(first.Bind(kLoopback, 0, reason)) << reason;
  EXPECT_NE(first.LocalPort(), port);
  TUdpServerSocket again;
  EXPECT_TRUE(again.Bind(0, port, reason)) << reason;
  EXPECT_EQ(again.LocalPort(), port);
}

TEST(UdpServerSocket, AClosedSocketReadsAndSendsNothing) {
  TUdpServerSocket server;
  std::string reason;
  ASSERT_TRUE(server.Bind(kLoopback, 0, reason)) << reason;
  TLoopbackTill client(server.LocalPort());
  ASSERT_TRUE(client.Ready());
  client.Send("left unread");
  ASSERT_TRUE(WaitForADatagram(server));
  server.Close();
  EXPECT_FALSE(server.IsOpen());
  EXPECT_EQ(server.NativeHandle(), -1);
  EXPECT_EQ(server.LocalPort(), 0);
  EXPECT_FALSE(server.DatagramWaiting());
  EXPECT_EQ(server.ReceiveSome(), 0);
  EXPECT_FALSE(server.Send("x", kLoopback, client.Port()));
  server.Close();  // twice is harmless
}

TEST(UdpServerSocket, DottedIPv4) {
  EXPECT_EQ(DottedIPv4(kLoopback), "127.0.0.1");
  EXPECT_EQ(DottedIPv4(0), "0.0.0.0");
  EXPECT_EQ(DottedIPv4(0xC0A80114), "192.168.1.20");
  EXPECT_EQ(DottedIPv4(0xFFFFFFFF), "255.255.255.255");
}

}  // namespace
}  // namespace vorelan
