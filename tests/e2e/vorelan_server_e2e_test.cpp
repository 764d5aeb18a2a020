// The real server program on loopback: probes, an unknown keyword, a long
// request and reply in parts, two clients at once, stopping by signal, and
// the start-up refusals.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "tests/support/server_process.h"
#include "tools/protocol_client.h"

namespace vorelan::e2e {
namespace {

namespace fs = std::filesystem;

// One line, no declaration: a save by the server is easy to recognise, since
// it writes the declaration, CR LF line ends and two-space indents.
constexpr const char* kCatalogue =
    "<catalogue><articles><article code=\"3400930000001\"><code>3400930000001</code>"
    "<designation>DOLIPRANE 500MG CPR 16</designation><prix_vente>2,18</prix_vente>"
    "</article></articles></catalogue>";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// A UDP socket bound to one loopback address, sending to the server.
class TClientSocket {
 public:
  TClientSocket(const std::string& localAddress, uint16_t serverPort) {
    fFd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, localAddress.c_str(), &local.sin_addr);
    Bound = fFd >= 0 && bind(fFd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
    const int size = 1 << 20;
    setsockopt(fFd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    fServer.sin_family = AF_INET;
    fServer.sin_port = htons(serverPort);
    inet_pton(AF_INET, "127.0.0.1", &fServer.sin_addr);
  }
  ~TClientSocket() {
    if (fFd >= 0) close(fFd);
  }
  void Send(const std::string& datagram) {
    sendto(fFd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&fServer),
           sizeof fServer);
  }
  // Feeds received datagrams to `assembler` until it completes or a wait
  // of `timeoutMs` brings nothing.
  bool Receive(client::TReplyAssembler& assembler, int timeoutMs = 3000) {
    std::string buffer(70000, '\0');
    for (int datagrams = 0; datagrams < 1000; ++datagrams) {
      pollfd pfd{fFd, POLLIN, 0};
      if (poll(&pfd, 1, timeoutMs) <= 0) return false;
      const ssize_t n = recv(fFd, buffer.data(), buffer.size(), 0);
      if (n < 0) return false;
      if (assembler.Feed(buffer.substr(0, static_cast<size_t>(n))) ==
          client::TReplyAssembler::TFeed::Complete)
        return true;
    }
    return false;
  }
  bool Bound = false;

 private:
  int fFd = -1;
  sockaddr_in fServer{};
};

class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Port = FreeUdpPort();
    ASSERT_NE(Port, 0);
    WriteServerData(Dir.Path(), Port, kCatalogue);
    ASSERT_TRUE(Server.Start(Dir.Path()));
    ASSERT_TRUE(Server.WaitForStdout("Server en ecoute", 10000))
        << Server.Stdout() << Server.Stderr();
    Options.Port = Port;
    Options.TimeoutMs = 3000;
  }

  client::TRequestResult Request(const std::string& keyword,
                                 const std::optional<std::string>& message) {
    return client::SendRequest(Options, keyword, message);
  }

  TTempDir Dir;
  uint16_t Port = 0;
  TServerProcess Server;
  client::TRequestOptions Options;
};

TEST_F(ServerTest, AnswersTheBareProbeAndTheProbeRequest) {
  const auto bare = Request("test", std::nullopt);
  ASSERT_TRUE(bare.Ok) << bare.Error;
  EXPECT_EQ(bare.Reply, "ok");
  const auto request = Request("test", "");
  ASSERT_TRUE(request.Ok) << request.Error;
  EXPECT_EQ(request.Reply, "ok");
}

TEST_F(ServerTest, KeepsAnsweringAQuickRunOfProbes) {
  // Each probe is sent as soon as the previous reply is in; the server once
  // stopped reading its socket for good after a few hundred of these.
  TClientSocket socket("127.0.0.1", Port);
  ASSERT_TRUE(socket.Bound);
  for (int i = 0; i < 3000; ++i) {
    socket.Send("test");
    client::TReplyAssembler probe("test", true);
    ASSERT_TRUE(socket.Receive(probe, 2000)) << "no reply to probe " << i;
  }
}

TEST_F(ServerTest, UnknownKeywordAnswersEmptyAndLeavesTheErrorInTheTrace) {
  const auto reply = Request("FOO", "x");
  ASSERT_TRUE(reply.Ok) << reply.Error;
  EXPECT_EQ(reply.Reply, "");
  const std::string trace = ReadFile(Dir.Path() / "trace.txt");
  EXPECT_NE(trace.find("----------ERROR----------\r\n"
                       "Vorelan_Server.onReceiveArticles : Id non reconnu : FOO\r\n"),
            std::string::npos)
      << trace;
  // Headless, the error is printed and nothing waits: the server goes on.
  EXPECT_TRUE(Request("test", std::nullopt).Ok);
  EXPECT_TRUE(Server.WaitForStderr("Id non reconnu : FOO", 3000)) << Server.Stderr();
}

std::string Pattern(size_t size, char first) {
  std::string text;
  text.reserve(size);
  for (size_t i = 0; i < size; ++i) text += static_cast<char>(first + i % 23);
  return text;
}

TEST_F(ServerTest, LongRequestInPartsIsAnsweredInThreeParts) {
  const std::string message = Pattern(50000, 'a');
  const auto datagrams = client::BuildRequestDatagrams("RECHERCHEARTICLE", message);
  ASSERT_EQ(datagrams.size(), 3u);
  TClientSocket socket("127.0.0.1", Port);
  ASSERT_TRUE(socket.Bound);
  for (const std::string& d : datagrams) socket.Send(d);
  client::TReplyAssembler assembler("RECHERCHEARTICLE", false);
  ASSERT_TRUE(socket.Receive(assembler));
  EXPECT_EQ(assembler.PartsAnnounced(), 3u);
  EXPECT_EQ(assembler.Reply(), message);
}

TEST_F(ServerTest, TwoClientsOnTwoAddressesEachGetTheirOwnReply) {
  TClientSocket first("127.0.0.1", Port);
  TClientSocket second("127.0.0.2", Port);
  ASSERT_TRUE(first.Bound && second.Bound);
  const std::string firstMessage = Pattern(45000, 'a');
  const std::string secondMessage = Pattern(41000, 'A');
  const auto firstParts = client::BuildRequestDatagrams("RECHERCHEARTICLE", firstMessage);
  const auto secondParts = client::BuildRequestDatagrams("RECHERCHEARTICLE", secondMessage);
  // Interleaved: each sender's assembly must survive the other's parts.
  for (size_t i = 0; i < std::max(firstParts.size(), secondParts.size()); ++i) {
    if (i < firstParts.size()) first.Send(firstParts[i]);
    if (i < secondParts.size()) second.Send(secondParts[i]);
  }
  client::TReplyAssembler firstReply("RECHERCHEARTICLE", false);
  client::TReplyAssembler secondReply("RECHERCHEARTICLE", false);
  ASSERT_TRUE(first.Receive(firstReply));
  ASSERT_TRUE(second.Receive(secondReply));
  EXPECT_EQ(firstReply.Reply(), firstMessage);
  EXPECT_EQ(secondReply.Reply(), secondMessage);

  // Short requests too: each probe reply goes back to its own sender.
  first.Send("test");
  second.Send("RECHERCHEARTICLE;second");
  client::TReplyAssembler probe("test", true);
  client::TReplyAssembler search("RECHERCHEARTICLE", false);
  ASSERT_TRUE(first.Receive(probe));
  ASSERT_TRUE(second.Receive(search));
  EXPECT_EQ(search.Reply(), "second");
}

TEST_F(ServerTest, SigtermSavesTheCatalogueAndExitsZero) {
  ASSERT_TRUE(Request("test", "").Ok);
  ASSERT_TRUE(Server.Terminate(5000));
  EXPECT_EQ(Server.ExitStatus(), 0) << Server.Stderr();
  const std::string saved = ReadFile(Dir.Path() / "Data/Articles.xml");
  EXPECT_EQ(saved.rfind(
                "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<catalogue>\r\n  <articles>\r\n", 0),
            0u)
      << saved;
  EXPECT_NE(saved.find("      <designation>DOLIPRANE 500MG CPR 16</designation>\r\n"),
            std::string::npos)
      << saved;
}

TEST_F(ServerTest, SecondServerOnTheSameDataIsRefused) {
  TServerProcess second;
  ASSERT_TRUE(second.Start(Dir.Path()));
  ASSERT_TRUE(second.WaitForExit(10000));
  EXPECT_NE(second.ExitStatus(), 0);
  EXPECT_NE(second.Stderr().find("already"), std::string::npos) << second.Stderr();
  EXPECT_EQ(second.Stdout().find("Server en ecoute"), std::string::npos);
  // The first one still serves.
  EXPECT_TRUE(Request("test", std::nullopt).Ok);
}

TEST(ServerStartTest, MissingOrBrokenCatalogueStopsWithAMessageAndWritesNothing) {
  for (const std::string& catalogue : {std::string(), std::string("<catalogue><articles>")}) {
    SCOPED_TRACE(catalogue);
    TTempDir dir;
    WriteServerData(dir.Path(), FreeUdpPort(), catalogue);
    TServerProcess server;
    ASSERT_TRUE(server.Start(dir.Path()));
    ASSERT_TRUE(server.WaitForExit(10000));
    EXPECT_NE(server.ExitStatus(), 0);
    EXPECT_NE(server.Stderr().find("./Data/Articles.xml"), std::string::npos) << server.Stderr();
    EXPECT_FALSE(fs::exists(dir.Path() / "trace.txt"));
    EXPECT_EQ(ReadFile(dir.Path() / "Data/Articles.xml"), catalogue);
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::recursive_directory_iterator(dir.Path())) ++files;
    EXPECT_EQ(files, catalogue.empty() ? 2u : 3u);  // Data/, Parametres.ini[, Articles.xml]
  }
}

TEST(ServerStartTest, PortSettingOutsideTheUdpRangeStopsWithAMessage) {
  TTempDir dir;
  WriteServerData(dir.Path(), 0, kCatalogue);
  std::ofstream(dir.Path() / "Data/Parametres.ini", std::ios::binary)
      << "[general]\r\nArticlesServerPort=70000\r\n";
  TServerProcess server;
  ASSERT_TRUE(server.Start(dir.Path()));
  ASSERT_TRUE(server.WaitForExit(10000));
  EXPECT_NE(server.ExitStatus(), 0);
  EXPECT_NE(server.Stderr().find("ArticlesServerPort"), std::string::npos) << server.Stderr();
  EXPECT_EQ(ReadFile(dir.Path() / "Data/Articles.xml"), kCatalogue);
}

TEST(ServerStartTest, InitCreatesWhatIsMissingAndTheServerStartsOnIt) {
  TTempDir dir;
  TServerProcess init;
  ASSERT_TRUE(init.Start(dir.Path(), {"--init"}));
  ASSERT_TRUE(init.WaitForExit(10000));
  EXPECT_EQ(init.ExitStatus(), 0) << init.Stderr();
  EXPECT_TRUE(fs::exists(dir.Path() / "Data/Parametres.ini"));

  // A second --init keeps what is there.
  std::ofstream(dir.Path() / "Data/Parametres.ini", std::ios::binary)
      << "[general]\r\nArticlesServerPort=" << FreeUdpPort() << "\r\n";
  const std::string settings = ReadFile(dir.Path() / "Data/Parametres.ini");
  TServerProcess again;
  ASSERT_TRUE(again.Start(dir.Path(), {"--init"}));
  ASSERT_TRUE(again.WaitForExit(10000));
  EXPECT_EQ(ReadFile(dir.Path() / "Data/Parametres.ini"), settings);

  TServerProcess server;
  ASSERT_TRUE(server.Start(dir.Path()));
  EXPECT_TRUE(server.WaitForStdout("Server en ecoute", 10000)) << server.Stderr();
  EXPECT_TRUE(server.Terminate());
  EXPECT_EQ(server.ExitStatus(), 0);
}

}  // namespace
}  // namespace vorelan::e2e
