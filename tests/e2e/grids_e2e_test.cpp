// The grids over UDP on the real server: a whole grid long enough to leave
// in parts, with an article lacking fields that keeps its own row, and the
// per-address update list fed by an article update from another client.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/server_fixture.h"
#include "tests/support/catalogue_generator.h"

namespace vorelan::e2e {
namespace {

constexpr int kArticleCount = 600;

std::string Code(int i) {
  std::string digits = std::to_string(i);
  return "34009" + std::string(8 - digits.size(), '0') + digits;
}

// Article 7 has no designation and an empty sale price (a value, which
// counts); the others have all their fields.
std::string GridCatalogue() {
  std::vector<std::string> articles;
  for (int i = 0; i < kArticleCount; ++i) {
    std::string inner;
    if (i != 7) inner += "<designation>PRODUIT NUMERO " + std::to_string(i) + "</designation>";
    inner += "<prix_achat>1," + std::to_string(10 + i % 90) + "</prix_achat>";
    inner += i == 7 ? "<prix_vente></prix_vente>"
                    : "<prix_vente>2," + std::to_string(10 + i % 90) + "</prix_vente>";
    articles.push_back(testing::ArticleText(Code(i), inner + "<code_barre>-</code_barre>"));
  }
  return testing::CatalogueText(articles);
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
};

TEST_F(GridsServerTest, WholeGridKeepsEveryArticlesOwnValuesAcrossReplyParts) {
  const auto grid = Exchange("GRILLEARTICLES", "", "127.0.0.1");
  ASSERT_TRUE(grid.Ok) << grid.Error;
  ASSERT_GT(grid.Reply.size(), 20000u);  // so it came in parts
  EXPECT_EQ(grid.Reply, ExpectedGeneralGrid());
  // The count difference is reported and the server keeps serving.
  const std::string trace = ReadWholeFile(Dir / "trace.txt");
  EXPECT_NE(trace.find("----------ERROR----------\r\n"
                       "Vorelan_Server.FirstLoadGrilleArticles:pb de décompte de champs. "
                       "Grille corrompue. Tailles :  600 599 600 600\r\n"),
            std::string::npos)
      << trace;
  const auto site = Exchange("GRILLEARTICLESSITE", "", "127.0.0.1");
  ASSERT_TRUE(site.Ok) << site.Error;
  EXPECT_EQ(site.Reply.rfind(Code(0) + ";PRODUIT NUMERO 0;2,10;" + Code(1) + ";", 0), 0u);
  EXPECT_NE(site.Reply.find(";" + Code(7) + ";;;" + Code(8) + ";PRODUIT NUMERO 8;2,18;"),
            std::string::npos);
}

TEST_F(GridsServerTest, UpdateRequestAnswersAnotherClientsChangeOnce) {
  const auto first = Exchange("UPDATEGRILLEARTICLES", "", "127.0.0.3");
  ASSERT_TRUE(first.Ok) << first.Error;
  EXPECT_EQ(first.Reply, "");

  const auto update =
      Exchange("UPDATEARTICLE", Code(3) + ";NOUVEAU NOM PRODUIT;1,5;3;1,5;0,2;-", "127.0.0.1");
  ASSERT_TRUE(update.Ok) << update.Error;
  EXPECT_EQ(update.Reply, "ok");

  const auto pending = Exchange("UPDATEGRILLEARTICLES", "", "127.0.0.3");
  ASSERT_TRUE(pending.Ok) << pending.Error;
  EXPECT_EQ(pending.Reply, Code(3) + ";NOUVEAU NOM PRODUIT;1,50;3,00");
  const auto again = Exchange("UPDATEGRILLEARTICLES", "", "127.0.0.3");
  ASSERT_TRUE(again.Ok) << again.Error;
  EXPECT_EQ(again.Reply, "");
  // The updating client never registered: it has nothing pending.
  const auto other = Exchange("UPDATEGRILLEARTICLES", "", "127.0.0.1");
  ASSERT_TRUE(other.Ok) << other.Error;
  EXPECT_EQ(other.Reply, "");
}

}  // namespace
}  // namespace vorelan::e2e
