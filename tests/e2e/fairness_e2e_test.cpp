// No client can stall the others, with the real server on loopback: a client
// that asks for big grids and never reads, a flood of bad datagrams, and the
// settings that say who may talk to the server and where it listens.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "log/lreport_limiter.h"
#include "tests/e2e/server_fixture.h"
#include "tests/support/catalogue_generator.h"

namespace vorelan::e2e {
namespace {

using testing::TUdpPeer;

const std::string kSmallCatalogue = testing::CatalogueText(
    {testing::ArticleText("3400930000001", "<designation>DOLIPRANE 500MG CPR 16</designation>")});

// Waits that are bounds, not measures: an answer must come within them.
constexpr int kPromptMs = 1000;

class FairnessServerTest : public ServerTest {
 protected:
  // True when Keyword (with Message) is answered with Expected within
  // kPromptMs, sent from From to To.
  bool AnsweredPromptly(const std::string& Keyword, const std::optional<std::string>& Message,
                        const std::string& Expected, const std::string& From = "127.0.0.1",
                        const std::string& To = "127.0.0.1") {
    const client::TRequestResult result = Exchange(Keyword, Message, From, To, kPromptMs);
    return result.Ok && result.Reply == Expected;
  }
};

TEST_F(FairnessServerTest, ASmallRequestIsAnsweredWhileAnotherClientLeavesBigGridsUnread) {
  // About 50 parts a grid: ten of them are ten seconds of sending.
  StartServer(testing::TCatalogueGenerator().Text(20000));
  TUdpPeer hog("127.0.0.1", 4096);
  for (int i = 0; i < 10; ++i) hog.SendTo(Port, "GRILLEARTICLES;");
  // The bare probe is answered once the grids are built and queued: what
  // follows waits only for the sending, not for the building.
  ASSERT_TRUE(Exchange("test", std::nullopt, "127.0.0.1", "127.0.0.1", 30000).Ok);
  for (int i = 0; i < 5; ++i) {
    const std::string id = "r" + std::to_string(i);
    EXPECT_TRUE(AnsweredPromptly("RECHERCHEARTICLE", id, id)) << "search " << i;
  }
}

TEST_F(FairnessServerTest, AFloodOfBadDatagramsLeavesOtherAddressesAnswered) {
  StartServer(kSmallCatalogue);
  std::atomic<bool> stop{false};
  std::thread flood([&] {
    TUdpPeer sender("127.0.0.1", 4096);
    for (int i = 0; i < 20000 && !stop; ++i) {
      sender.SendTo(Port, i % 2 ? "partiel;1;0;x" : "INCONNU" + std::to_string(i) + ";x");
      if (i % 20 == 19) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  for (int i = 0; i < 10; ++i) {
    EXPECT_TRUE(AnsweredPromptly("test", std::nullopt, "ok", "127.0.0.2")) << "probe " << i;
    EXPECT_TRUE(AnsweredPromptly("test", "", "ok", "127.0.0.2")) << "test; " << i;
  }
  stop = true;
  flood.join();
  // A burst of each kind was reported in full; the rest only counted.
  EXPECT_TRUE(AnsweredPromptly("test", std::nullopt, "ok", "127.0.0.2"));
  const std::string trace = ReadWholeFile(Dir / "trace.txt");
  size_t errors = 0;
  for (size_t at = trace.find("ERROR"); at != std::string::npos; at = trace.find("ERROR", at + 1)) {
    ++errors;
  }
  EXPECT_LE(errors, 2u * CONST_REPORT_BURST) << trace.substr(0, 2000);
}

TEST_F(FairnessServerTest, AllowedClientsLetsTheListedAddressInAndKeepsTheOthersOut) {
  StartServer(kSmallCatalogue, "AllowedClients = 127.0.0.2, 10.0.0.0/8\r\n");
  EXPECT_TRUE(AnsweredPromptly("test", std::nullopt, "ok", "127.0.0.2"));
  EXPECT_TRUE(AnsweredPromptly("RECHERCHEARTICLE", "x", "x", "127.0.0.2"));
  EXPECT_FALSE(Exchange("test", std::nullopt, "127.0.0.3", "127.0.0.1", 500).Ok);
  EXPECT_FALSE(Exchange("UPDATEGRILLEARTICLES", "", "127.0.0.3", "127.0.0.1", 500).Ok);
}

TEST_F(FairnessServerTest, ListenAddressBindsThatAddressOnly) {
  StartServer(kSmallCatalogue, "ListenAddress=127.0.0.2\r\n");
  EXPECT_TRUE(AnsweredPromptly("test", std::nullopt, "ok", "127.0.0.1", "127.0.0.2"));
  EXPECT_FALSE(Exchange("test", std::nullopt, "127.0.0.1", "127.0.0.1", 500).Ok);
}

TEST_F(FairnessServerTest, AMalformedAllowedClientsStopsStartUpNamingIt) {
  WriteServerData(Dir.Path(), FreeUdpPort(), kSmallCatalogue,
                  "AllowedClients=10.0.0.1;10.0.0.2\r\n");
  ASSERT_TRUE(Server.Start(Dir.Path()));
  ASSERT_TRUE(Server.WaitForExit(10000));
  EXPECT_NE(Server.ExitStatus(), 0);
  EXPECT_NE(Server.Stderr().find("AllowedClients"), std::string::npos) << Server.Stderr();
  EXPECT_NE(Server.Stderr().find("10.0.0.1;10.0.0.2"), std::string::npos) << Server.Stderr();
}

}  // namespace
}  // namespace vorelan::e2e
