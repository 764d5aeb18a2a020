// No client can stall the others, with the real server on loopback: a client
// that asks for big grids and never reads, a flood of bad datagrams, and the
// settings that say who may talk to the server and where it listens.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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
// A reply that waits for one other host's datagram leaves within two send
// steps (40 ms); a host's turn per port of another host would make it about
// two seconds. The margin is for a loaded machine.
constexpr int kFairReplyMs = 400;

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
  // Another host: the ports of one host share that host's bounds.
  TUdpPeer hog("127.0.0.2", 4096);
  for (int i = 0; i < 10; ++i) hog.SendTo(Port, "GRILLEARTICLES;");
  // The bare probe is answered once the grids are built and queued: what
  // follows waits only for the sending, not for the building.
  ASSERT_TRUE(Exchange("test", std::nullopt, "127.0.0.1", "127.0.0.1", 30000).Ok);
  for (int i = 0; i < 5; ++i) {
    const std::string id = "r" + std::to_string(i);
    EXPECT_TRUE(AnsweredPromptly("RECHERCHEARTICLE", id, id)) << "search " << i;
  }
}

// One host asking from a hundred source ports gets one turn in two against
// another host, not a hundred: the other host's small reply leaves within a
// couple of send steps however long the first host's queue.
TEST_F(FairnessServerTest, AHostOnManyPortsDoesNotDelayAnotherHost) {
  StartServer(kSmallCatalogue);
  std::atomic<bool> stop{false};
  std::atomic<int> sent{0};
  std::thread busy([&] {
    std::vector<std::unique_ptr<TUdpPeer>> ports;
    for (int i = 0; i < 100; ++i) ports.push_back(std::make_unique<TUdpPeer>("127.0.0.2", 4096));
    // About 150 requests a second, three times what the server sends: the
    // host's replies pile up, spread over all its ports.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; !stop && i < 100000; ++i) {
      std::this_thread::sleep_until(start + std::chrono::microseconds(6667 * i));
      ports[static_cast<size_t>(i) % ports.size()]->SendTo(
          Port, "RECHERCHEARTICLE;r" + std::to_string(i));
      ++sent;
    }
  });
  // Time for the busy host's queue to hold about a hundred replies.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  for (int i = 0; i < 10; ++i) {
    const client::TRequestResult info =
        Exchange("INFOARTICLE", "3400930000001", "127.0.0.3", "127.0.0.1", kFairReplyMs);
    EXPECT_TRUE(info.Ok) << "request " << i << ": " << info.Error;
    EXPECT_EQ(info.Reply.rfind("3400930000001;DOLIPRANE 500MG CPR 16;", 0), 0u) << info.Reply;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  stop = true;
  busy.join();
  EXPECT_GT(sent.load(), 300);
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
