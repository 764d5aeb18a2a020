// Where the real server listens and where its replies come from: a port that
// cannot be bound is said with its reason and retried until it can, a port
// chosen by the system is said, and a server on every address answers from
// the address each request was sent to.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "tests/e2e/server_fixture.h"
#include "tests/support/catalogue_generator.h"

namespace vorelan::e2e {
namespace {

using testing::TUdpPeer;

const std::string kCode = "3400930000001";
const std::string kCatalogue = testing::CatalogueText(
    {testing::ArticleText(kCode, "<designation>DOLIPRANE 500MG CPR 16</designation>")});

// Occurrences of Text in Where.
size_t Count(const std::string& Where, const std::string& Text) {
  size_t n = 0;
  for (size_t at = Where.find(Text); at != std::string::npos; at = Where.find(Text, at + 1)) ++n;
  return n;
}

class ListeningTest : public ServerTest {};

// Another program holds the port: the server says so once, with the address,
// the port and the system's reason, keeps trying every second, and says when
// it listens at last, then answers.
TEST_F(ListeningTest, APortHeldByAnotherProgramIsSaidOnceAndTakenWhenFreed) {
  auto holder = std::make_unique<TUdpPeer>("0.0.0.0");
  ASSERT_TRUE(holder->Bound());
  Port = holder->Port();
  WriteServerData(Dir.Path(), Port, kCatalogue);
  ASSERT_TRUE(Server.Start(Dir.Path()));
  const std::string place = "0.0.0.0:" + std::to_string(Port);
  const std::string failure =
      "vorelan-server: cannot listen on " + place + ": Address already in use";
  ASSERT_TRUE(Server.WaitForStderr(failure, 10000)) << Server.Stderr();
  // A few retries go by, silently; the server is not said to listen.
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  Server.WaitForStderr("\n", 0);
  EXPECT_EQ(Count(Server.Stderr(), "cannot listen"), 1u) << Server.Stderr();
  EXPECT_EQ(Server.Stdout().find("Server en ecoute"), std::string::npos);

  holder.reset();
  // The one-second retry takes the port; generous for a loaded machine.
  ASSERT_TRUE(Server.WaitForStderr("vorelan-server: listening on " + place, 5000))
      << Server.Stderr();
  ASSERT_TRUE(Server.WaitForStdout("Server en ecoute", 2000)) << Server.Stdout();
  const client::TRequestResult probe = Exchange("test", std::nullopt);
  EXPECT_TRUE(probe.Ok) << probe.Error;
  EXPECT_EQ(probe.Reply, "ok");
  EXPECT_EQ(Count(Server.Stderr(), "cannot listen"), 1u) << Server.Stderr();
  // The operator's trace has both lines too: the second closes the first.
  const std::string trace = ReadWholeFile(Dir / "trace.txt");
  EXPECT_NE(trace.find(failure), std::string::npos) << trace;
  EXPECT_NE(trace.find("listening on " + place), std::string::npos) << trace;
}

// Listening at once is said on stderr (the system's journal) and shown by
// the status line, not written into the operator's trace: the start writes
// no trace file, and the trace a later error writes holds no such line.
TEST_F(ListeningTest, ListeningAtOnceIsSaidOnStderrAndNotInTheTrace) {
  StartServer(kCatalogue);
  ASSERT_TRUE(
      Server.WaitForStderr("vorelan-server: listening on 0.0.0.0:" + std::to_string(Port), 5000))
      << Server.Stderr();
  ASSERT_TRUE(Exchange("test", std::nullopt).Ok);
  EXPECT_FALSE(std::filesystem::exists(Dir / "trace.txt"));

  EXPECT_EQ(Request("FOO", "x"), "");
  const std::string trace = ReadWholeFile(Dir / "trace.txt");
  EXPECT_NE(trace.find("Id non reconnu : FOO"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("listening on"), std::string::npos) << trace;
}

TEST_F(ListeningTest, AListenAddressNotOnThisMachineIsSaidWithItsReason) {
  Port = FreeUdpPort();
  // TEST-NET-1: an address no machine of the test has.
  WriteServerData(Dir.Path(), Port, kCatalogue, "ListenAddress=192.0.2.1\r\n");
  ASSERT_TRUE(Server.Start(Dir.Path()));
  EXPECT_TRUE(Server.WaitForStderr("vorelan-server: cannot listen on 192.0.2.1:" +
                                       std::to_string(Port) + ": Cannot assign requested address",
                                   10000))
      << Server.Stderr();
}

// Without a usable port setting the system chooses the port: the line says
// which, and it is the one that answers.
TEST_F(ListeningTest, APortChosenBySystemIsSaidAndAnswers) {
  for (const std::string settings : {"[general]\r\n", "[general]\r\nArticlesServerPot=7000\r\n",
                                     "[general]\r\nArticlesServerPort=seven\r\n"}) {
    SCOPED_TRACE(settings);
    testing::TTempDir dir;
    WriteServerData(dir.Path(), 0, kCatalogue);
    testing::WriteWholeFile(dir / "Data/Parametres.ini", settings);
    TServerProcess server;
    ASSERT_TRUE(server.Start(dir.Path()));
    ASSERT_TRUE(server.WaitForStderr("(port chosen by the system)\n", 10000)) << server.Stderr();
    // "vorelan-server: listening on 0.0.0.0:PORT (port chosen by the system)"
    const std::string lead = "vorelan-server: listening on 0.0.0.0:";
    const size_t at = server.Stderr().find(lead);
    ASSERT_NE(at, std::string::npos) << server.Stderr();
    const std::string rest = server.Stderr().substr(at + lead.size());
    ASSERT_EQ(rest.find(" (port chosen by the system)"), rest.find_first_not_of("0123456789"))
        << server.Stderr();
    const int chosen = std::stoi(rest);
    ASSERT_GT(chosen, 0);
    ASSERT_LE(chosen, 65535);
    Port = static_cast<uint16_t>(chosen);
    EXPECT_EQ(Exchange("test", std::nullopt).Reply, "ok");
    EXPECT_EQ(Exchange("INFOARTICLE", kCode).Reply.rfind(kCode + ";DOLIPRANE 500MG CPR 16;", 0),
              0u);
  }
}

// Bound to every address, the server answers a request sent to 127.0.0.5
// from 127.0.0.5: a client whose socket is connected to that address (it
// then hears nothing from any other) gets the probe's "ok" and its replies.
TEST_F(ListeningTest, RepliesComeFromTheAddressTheRequestWasSentTo) {
  StartServer(kCatalogue);
  TUdpPeer client("127.0.0.1");
  ASSERT_TRUE(client.Connect(Port, "127.0.0.5"));
  std::string reply;
  ASSERT_TRUE(client.SendTo(Port, "test", "127.0.0.5"));
  ASSERT_TRUE(client.Receive(reply, kReplyTimeoutMs)) << "no answer to the probe";
  EXPECT_EQ(reply, "ok");
  ASSERT_TRUE(client.SendTo(Port, "test;", "127.0.0.5"));
  ASSERT_TRUE(client.Receive(reply, kReplyTimeoutMs)) << "no answer to test;";
  EXPECT_EQ(reply, "test;ok");

  const client::TRequestResult info = Exchange("INFOARTICLE", kCode, "127.0.0.1", "127.0.0.5");
  ASSERT_TRUE(info.Ok) << info.Error;
  EXPECT_EQ(info.Reply.rfind(kCode + ";DOLIPRANE 500MG CPR 16;", 0), 0u) << info.Reply;
  // The same client on the usual address is answered from there.
  EXPECT_EQ(Exchange("test", std::nullopt, "127.0.0.1", "127.0.0.1").Reply, "ok");
}

}  // namespace
}  // namespace vorelan::e2e
