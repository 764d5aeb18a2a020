// Statistics, scans and stock over UDP on the real server, and the
// maintenance buttons run from the command line with --maintenance.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/server_fixture.h"
#include "tests/support/catalogue_generator.h"

namespace vorelan::e2e {
namespace {

namespace fs = std::filesystem;
using testing::ArticleText;
using testing::CatalogueText;

// Three sound articles; B has no stats yet.
std::string StockCatalogue() {
  const std::string sound =
      "<designation>PRODUIT</designation><prix_achat>10,00</prix_achat>"
      "<prix_vente>15,00</prix_vente><coeff>1,5</coeff><poids>12</poids>"
      "<code_barre>-</code_barre>";
  const std::string counters =
      "<stats><nb_fact>0</nb_fact><depuis_un_an>0</depuis_un_an>"
      "<depuis_six_mois>0</depuis_six_mois><depuis_un_mois>0</depuis_un_mois></stats>";
  return CatalogueText({ArticleText("A", sound + counters), ArticleText("B", sound),
                        ArticleText("C", sound + counters)});
}

std::string Today() { return LocalToday("%d/%m/%Y"); }

class StockServerTest : public ServerTest {
 protected:
  void SetUp() override { StartServer(StockCatalogue()); }
};

TEST_F(StockServerTest, StatisticsScansAndStockReachTheClientAndTheSavedFile) {
  EXPECT_EQ(Request("UPDATESTATSARTICLES", "B;1;7;;2;C;3;0;0;0;A"), "ok");
  EXPECT_EQ(Request("STATSARTICLES"), "B;7");

  EXPECT_EQ(Request("ARTICLESCANSTOCK", "A"), "ok");
  EXPECT_EQ(Request("ARTICLESCANSTOCK", "C"), "ok");
  EXPECT_EQ(Request("ARTICLESCAN", "C"), "ok");
  EXPECT_EQ(Request("REAFFECTATIONSTOCK", "A"), "ok");
  // Reassigned today: still in stock until the day is over.
  EXPECT_EQ(Request("GRILLESTOCK"), "A");

  ASSERT_TRUE(Server.Terminate());
  EXPECT_EQ(Server.ExitStatus(), 0);
  const std::string saved = ReadWholeFile(Dir / "Data" / "Articles.xml");
  EXPECT_NE(saved.find("      <code_barre>-</code_barre>\r\n      <stats>\r\n"
                       "        <nb_fact>1</nb_fact>\r\n        <depuis_un_an>7</depuis_un_an>\r\n"
                       "        <depuis_six_mois>0</depuis_six_mois>\r\n"
                       "        <depuis_un_mois>2</depuis_un_mois>\r\n      </stats>\r\n"),
            std::string::npos)
      << saved;
  // A scan stamps the date first, then sets the flag.
  EXPECT_NE(saved.find("        <date_dernier_scan>" + Today() +
                       "</date_dernier_scan>\r\n"
                       "        <en_stock>oui</en_stock>\r\n"
                       "        <reaffecte_le>" +
                       Today() + "</reaffecte_le>\r\n"),
            std::string::npos)
      << saved;
  EXPECT_NE(saved.find("        <en_stock>non</en_stock>\r\n"), std::string::npos);
}

// The four counters of a sound article.
constexpr const char* kZeroCounters =
    "<stats><nb_fact>0</nb_fact><depuis_un_an>0</depuis_un_an><depuis_six_mois>0"
    "</depuis_six_mois><depuis_un_mois>0</depuis_un_mois></stats>";

// --maintenance runs one button on ./Data and prints what it adds.
class MaintenanceCommandTest : public ::testing::Test {
 protected:
  void WriteCatalogue(const std::string& Catalogue) {
    WriteServerData(Dir.Path(), FreeUdpPort(), Catalogue);
  }
  // Runs the program to its end; false when it does not end in time.
  bool Run(const std::string& Mode) {
    Runs.push_back(std::make_unique<TServerProcess>());
    if (!Process().Start(Dir.Path(), {"--maintenance", Mode})) return false;
    return Process().WaitForExit(30000);
  }
  TServerProcess& Process() { return *Runs.back(); }
  fs::path Catalogue() const { return Dir.Path() / "Data" / "Articles.xml"; }

  testing::TTempDir Dir;
  std::vector<std::unique_ptr<TServerProcess>> Runs;
};

TEST_F(MaintenanceCommandTest, CheckPrintsItsFindingsRepairsAndSaves) {
  WriteCatalogue(CatalogueText(
      {ArticleText("A",
                   "<designation>DEUX  MOTS</designation><prix_achat>10,00</prix_achat>"
                   "<prix_vente>15,00</prix_vente><coeff>1,5</coeff><poids>3</poids>"
                   "<code_barre>-</code_barre><stats><nb_fact>0</nb_fact>"
                   "<depuis_un_an>0</depuis_un_an><depuis_six_mois>0</depuis_six_mois>"
                   "<depuis_un_mois>0</depuis_un_mois></stats>")}));
  ASSERT_TRUE(Run("check"));
  EXPECT_EQ(Process().ExitStatus(), 0) << Process().Stderr();
  // Its last line sums it up.
  EXPECT_EQ(Process().Stdout(),
            "ANALYSE BASE ARTICLES.XML\nA Designation incorrecte DEUX  MOTS\n"
            "vorelan-server: check: 1 article checked, 1 fault found, corrections saved in "
            "./Data/Articles.xml\n");
  EXPECT_NE(ReadWholeFile(Catalogue()).find("      <designation>DEUX MOTS</designation>\r\n"),
            std::string::npos);
  EXPECT_EQ(Process().Stderr(), "");

  ASSERT_TRUE(Run("listing"));
  EXPECT_EQ(Process().ExitStatus(), 0);
  EXPECT_EQ(Process().Stdout(), "A;DEUX MOTS;15,00\n");
}

TEST_F(MaintenanceCommandTest, CheckTakesCoefficientsWrittenEitherWayAndRepairsByTheCodeAttribute) {
  // A sound article but for its coefficient, with the prices given.
  auto article = [](const std::string& Code, const std::string& Achat, const std::string& Vente,
                    const std::string& Coeff) {
    return ArticleText(Code, "<designation>PARFAIT</designation><prix_achat>" + Achat +
                                 "</prix_achat><prix_vente>" + Vente + "</prix_vente><coeff>" +
                                 Coeff + "</coeff><poids>3</poids><code_barre>-</code_barre>" +
                                 kZeroCounters);
  };
  WriteCatalogue(CatalogueText(
      {article("C150", "10,00", "15,00", "1,50"), article("C15", "10,00", "15,00", "1,5"),
       article("C14", "10,00", "15,00", "1,4"), article("C1333", "3,00", "4,00", "1,333"),
       article("C200", "10,00", "20,00", "2,00"),
       // X exists by its code attribute only; the walk reaches it through the
       // code leaf of another article.
       "<article code=\"X\"><designation>DEUX  MOTS</designation><prix_achat>10,00</prix_achat>"
       "<prix_vente>15,00</prix_vente><coeff>1,5</coeff><poids>3</poids>"
       "<code_barre>-</code_barre></article>",
       "<article code=\"PORTEUR\"><code>X</code></article>"}));
  ASSERT_TRUE(Run("check"));
  EXPECT_EQ(Process().ExitStatus(), 0) << Process().Stderr();
  EXPECT_EQ(Process().Stdout(),
            "ANALYSE BASE ARTICLES.XML\n"
            "C14 Coeff 1,4 devrait etre 1,50\n"
            "C1333 Coeff incorrect 1,333\n"
            "C1333 Coeff 1,333 devrait etre 1,33\n"
            "X Erreur de consistence Code Article\n"
            "X Designation incorrecte DEUX  MOTS\n"
            "X Stats.nb_fact ne doit pas etre vide\n"
            "X Stats.depuis_un_an ne doit pas etre vide\n"
            "X Stats.depuis_six_mois ne doit pas etre vide\n"
            "X Stats.depuis_un_mois ne doit pas etre vide\n"
            "vorelan-server: check: 6 articles checked, 9 faults found, corrections saved in "
            "./Data/Articles.xml\n");
  const std::string saved = ReadWholeFile(Catalogue());
  for (const char* expected : {"<coeff>1,50</coeff>", "<coeff>1,5</coeff>", "<coeff>1,33</coeff>",
                               "<coeff>2,00</coeff>", "<designation>DEUX MOTS</designation>"}) {
    EXPECT_NE(saved.find(expected), std::string::npos) << expected;
  }
  EXPECT_EQ(saved.find("<coeff>1,4</coeff>"), std::string::npos);
  EXPECT_NE(saved.find("    <article code=\"X\">\r\n      <designation>DEUX MOTS</designation>"),
            std::string::npos)
      << saved;

  // Run again: only what cannot be corrected is left, and the saved record
  // of X now shows its missing code line.
  ASSERT_TRUE(Run("check"));
  EXPECT_EQ(Process().Stdout(),
            "ANALYSE BASE ARTICLES.XML\n"
            "Article incomplet ligne 78     <article code=\"X\">\n"
            "X Erreur de consistence Code Article\n"
            "vorelan-server: check: 6 articles checked, 2 faults found, nothing corrected\n");
}

// A check whose corrections cannot be written into the catalogue file (a
// file-size limit, as a full disk) ends with the failure on stderr, a
// summary that says the corrections are not saved, and status 1.
TEST_F(MaintenanceCommandTest, ACheckWhoseCorrectionsCannotBeSavedSaysSo) {
  std::string catalogue = testing::TCatalogueGenerator().Text(300);
  ASSERT_GT(catalogue.size(), 100000u);
  // One designation with a doubled space, which the check corrects.
  const size_t designation = catalogue.find("<designation>");
  const size_t space = catalogue.find(' ', designation);
  ASSERT_LT(space, catalogue.find("</designation>", designation));
  catalogue.insert(space, " ");
  WriteCatalogue(catalogue);
  // The catalogue's writes fail as on a full disk, while the log of one
  // correction and the trace still fit.
  Runs.push_back(std::make_unique<TServerProcess>());
  Process().SetFileSizeLimit(64 * 1024);
  ASSERT_TRUE(Process().Start(Dir.Path(), {"--maintenance", "check"}));
  ASSERT_TRUE(Process().WaitForExit(30000));
  EXPECT_EQ(Process().ExitStatus(), 1) << Process().Stderr();
  EXPECT_NE(Process().Stderr().find("was not written at exit"), std::string::npos)
      << Process().Stderr();
  // The last line (the generated articles have faults of their own).
  std::string out = Process().Stdout();
  ASSERT_FALSE(out.empty());
  out.pop_back();
  const std::string summary = out.substr(out.rfind('\n') + 1);
  EXPECT_EQ(summary.rfind("vorelan-server: check: 300 articles checked, ", 0), 0u) << summary;
  const std::string notSaved = " found, corrections NOT saved in ./Data/Articles.xml";
  ASSERT_GE(summary.size(), notSaved.size()) << summary;
  EXPECT_EQ(summary.substr(summary.size() - notSaved.size()), notSaved) << summary;
  EXPECT_EQ(ReadWholeFile(Catalogue()), catalogue);
}

TEST_F(MaintenanceCommandTest, RefusesWhileAServerRunsAndWithoutACatalogue) {
  const uint16_t port = FreeUdpPort();
  WriteServerData(Dir.Path(), port, StockCatalogue());
  TServerProcess server;
  ASSERT_TRUE(server.Start(Dir.Path()));
  ASSERT_TRUE(server.WaitForStdout("Server en ecoute", 10000)) << server.Stderr();
  ASSERT_TRUE(Run("stock"));
  EXPECT_NE(Process().ExitStatus(), 0);
  EXPECT_NE(Process().Stderr(), "");
  EXPECT_EQ(Process().Stdout(), "");
  ASSERT_TRUE(server.Terminate());

  // With the server gone the same run works.
  ASSERT_TRUE(Run("stock"));
  EXPECT_EQ(Process().ExitStatus(), 0) << Process().Stderr();
  EXPECT_EQ(Process().Stdout(), "\n");  // the stock list line, empty: nothing in stock

  // The server's trace, when it wrote one, goes too: the refused check must
  // write none of its own.
  fs::remove(Dir.Path() / "trace.txt");
  fs::remove(Catalogue());
  ASSERT_TRUE(Run("check"));
  EXPECT_NE(Process().ExitStatus(), 0);
  EXPECT_NE(Process().Stderr().find("./Data/Articles.xml"), std::string::npos)
      << Process().Stderr();
  EXPECT_FALSE(fs::exists(Catalogue()));
  EXPECT_FALSE(fs::exists(Dir.Path() / "trace.txt"));
}

}  // namespace
}  // namespace vorelan::e2e
