// The grids over UDP on the real server: a whole grid long enough to leave
// in parts, with an article lacking fields that keeps its own row, and the
// per-address update list fed by an article update from another client.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/e2e/server_fixture.h"
#include "tools/protocol_client.h"

namespace vorelan::e2e {
namespace {

constexpr int kArticleCount = 600;

std::string Code(int i) {
  std::string digits = std::to_string(i);
  return "34009" + std::string(8 - digits.size(), '0') + digits;
}

// Article 7 has no designation and an empty sale price; the others have all
// their fields.
std::string GridCatalogue() {
  std::string xml = "<catalogue><articles>";
  for (int i = 0; i < kArticleCount; ++i) {
    xml += "<article code=\"" + Code(i) + "\"><code>" + Code(i) + "</code>";
    if (i != 7) xml += "<designation>PRODUIT NUMERO " + std::to_string(i) + "</designation>";
    xml += "<prix_achat>1," + std::to_string(10 + i % 90) + "</prix_achat>";
    xml += i == 7 ? "<prix_vente></prix_vente>"
                  : "<prix_vente>2," + std::to_string(10 + i % 90) + "</prix_vente>";
    xml += "<code_barre>-</code_barre></article>";
  }
  return xml + "</articles></catalogue>";
}

std::string ExpectedGeneralGrid() {
  std::string grid;
  for (int i = 0; i < kArticleCount; ++i) {
    if (i > 0) grid += ';';
    grid += Code(i) + ";" + (i == 7 ? "" : "PRODUIT NUMERO " + std::to_string(i)) + ";1," +
            std::to_string(10 + i % 90) + ";" + (i == 7 ? "" : "2," + std::to_string(10 + i % 90));
  }
  return grid;
}

class GridsServerTest : public ServerTest {
 protected:
  void SetUp() override { StartServer(GridCatalogue()); }

  client::TRequestResult Request(const std::string& from, const std::string& keyword,
                                 const std::string& message = "") {
    client::TRequestOptions options;
    options.Port = Port;
    options.TimeoutMs = 5000;
    options.LocalAddress = from;
    return client::SendRequest(options, keyword, message);
  }
};

TEST_F(GridsServerTest, WholeGridKeepsEveryArticlesOwnValuesAcrossReplyParts) {
  const auto grid = Request("127.0.0.1", "GRILLEARTICLES");
  ASSERT_TRUE(grid.Ok) << grid.Error;
  ASSERT_GT(grid.Reply.size(), 20000u);  // so it came in parts
  EXPECT_EQ(grid.Reply, ExpectedGeneralGrid());
  // The count difference is reported and the server keeps serving.
  const std::string trace = ReadFile(Dir.Path() / "trace.txt");
  EXPECT_NE(trace.find("----------ERROR----------\r\n"
                       "Vorelan_Server.FirstLoadGrilleArticles:pb de décompte de champs. "
                       "Grille corrompue. Tailles :  600 599 600 599\r\n"),
            std::string::npos)
      << trace;
  const auto site = Request("127.0.0.1", "GRILLEARTICLESSITE");
  ASSERT_TRUE(site.Ok) << site.Error;
  EXPECT_EQ(site.Reply.rfind(Code(0) + ";PRODUIT NUMERO 0;2,10;" + Code(1) + ";", 0), 0u);
  EXPECT_NE(site.Reply.find(";" + Code(7) + ";;;" + Code(8) + ";PRODUIT NUMERO 8;2,18;"),
            std::string::npos);
}

TEST_F(GridsServerTest, UpdateRequestAnswersAnotherClientsChangeOnce) {
  const auto first = Request("127.0.0.3", "UPDATEGRILLEARTICLES");
  ASSERT_TRUE(first.Ok) << first.Error;
  EXPECT_EQ(first.Reply, "");

  const auto update =
      Request("127.0.0.1", "UPDATEARTICLE", Code(3) + ";NOUVEAU NOM PRODUIT;1,5;3;1,5;0,2;-");
  ASSERT_TRUE(update.Ok) << update.Error;
  EXPECT_EQ(update.Reply, "ok");

  const auto pending = Request("127.0.0.3", "UPDATEGRILLEARTICLES");
  ASSERT_TRUE(pending.Ok) << pending.Error;
  EXPECT_EQ(pending.Reply, Code(3) + ";NOUVEAU NOM PRODUIT;1,50;3,00");
  const auto again = Request("127.0.0.3", "UPDATEGRILLEARTICLES");
  ASSERT_TRUE(again.Ok) << again.Error;
  EXPECT_EQ(again.Reply, "");
  // The updating client never registered: it has nothing pending.
  const auto other = Request("127.0.0.1", "UPDATEGRILLEARTICLES");
  ASSERT_TRUE(other.Ok) << other.Error;
  EXPECT_EQ(other.Reply, "");
}

}  // namespace
}  // namespace vorelan::e2e
