// The real program's history runs: after a day of requests from the
// server's clients and a clean stop, --maintenance as-of writes the
// catalogue's very bytes, journal-check finds them identical, and undo
// lists, then puts back, what one source changed; an undo is refused while
// the server runs, and a moment before the oldest backup is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/server_fixture.h"
#include "tests/support/catalogue_generator.h"

namespace vorelan::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kA = "3400930000001";
const std::string kB = "3400930000002";

std::string Article(const std::string& ACode, const std::string& APrice) {
  return testing::ArticleText(
      ACode,
      "<designation>DOLIPRANE 500MG CPR 16</designation><prix_achat>1,00</prix_achat>"
      "<prix_vente>" +
          APrice +
          "</prix_vente><coeff>2,00</coeff><poids>10</poids><code_barre>-</code_barre>"
          "<stats><nb_fact>0</nb_fact><depuis_un_an>0</depuis_un_an><depuis_six_mois>0"
          "</depuis_six_mois><depuis_un_mois>0</depuis_un_mois></stats>");
}

class CatalogueHistoryE2eTest : public ServerTest {
 protected:
  // The server's day: its catalogue kept as a backup taken before the
  // journal had any line, then a price changed and a barcode added by the
  // clients, and a clean stop.
  void SetUp() override {
    const std::string catalogue =
        testing::CatalogueText({Article(kA, "2,00"), Article(kB, "3,00")});
    StartServer(catalogue);
    if (HasFatalFailure()) return;
    fs::create_directories(Dir.Path() / "Data" / "Backups");
    testing::WriteWholeFile(Dir.Path() / "Data" / "Backups" / "Articles-2020-01-01.xml", catalogue);
    testing::WriteWholeFile(Dir.Path() / "Data" / "Backups" / "Articles-2020-01-01.point",
                            "journal=\r\noffset=0\r\ntaken=2020-01-01 00:00:00\r\n");
    EXPECT_EQ(Request("UPDATEARTICLE", kB + ";DOLIPRANE 500MG CPR 16;1,00;9,99;2,00;10;-"), "ok");
    EXPECT_EQ(Request("ADDBARCODE", kA + ";3400000000017"), "ok");
    StopServer();
  }
  // Runs the program with AArgs to its end; false when it does not end in
  // time.
  bool Run(const std::vector<std::string>& AArgs) {
    Runs.push_back(std::make_unique<TServerProcess>());
    if (!Process().Start(Dir.Path(), AArgs)) return false;
    return Process().WaitForExit(30000);
  }
  TServerProcess& Process() { return *Runs.back(); }
  std::string Catalogue() const { return ReadWholeFile(Dir.Path() / "Data" / "Articles.xml"); }

  std::vector<std::unique_ptr<TServerProcess>> Runs;
};

TEST_F(CatalogueHistoryE2eTest, AsOfNowIsTheCatalogueAndTheJournalCheckSaysSo) {
  const std::string asOf = (Dir.Path() / "as-of.xml").string();
  ASSERT_TRUE(Run({"--maintenance", "as-of", "2099-01-01 00:00:00", asOf}));
  EXPECT_EQ(Process().ExitStatus(), 0) << Process().Stderr();
  EXPECT_EQ(ReadWholeFile(asOf), Catalogue());

  ASSERT_TRUE(Run({"--maintenance", "journal-check"}));
  EXPECT_EQ(Process().ExitStatus(), 0) << Process().Stderr();
  EXPECT_NE(Process().Stdout().find("vorelan-server: journal-check: identical (rebuilt from "
                                    "./Data/Backups/Articles-2020-01-01.xml and 2 journal lines)"),
            std::string::npos)
      << Process().Stdout();
  // The check says it too, before its summary.
  ASSERT_TRUE(Run({"--maintenance", "check"}));
  EXPECT_EQ(Process().ExitStatus(), 0) << Process().Stderr();
  EXPECT_NE(Process().Stdout().find("journal-check: identical"), std::string::npos)
      << Process().Stdout();

  // Before the backup: refused, the backup named; nothing written.
  const std::string early = (Dir.Path() / "early.xml").string();
  ASSERT_TRUE(Run({"--maintenance", "as-of", "2019-12-31 23:00:00", early}));
  EXPECT_EQ(Process().ExitStatus(), 1);
  EXPECT_NE(Process().Stderr().find("Articles-2020-01-01.xml (taken 2020-01-01 00:00:00)"),
            std::string::npos)
      << Process().Stderr();
  EXPECT_FALSE(fs::exists(early));
  // The catalogue itself is never the rebuild's file.
  const std::string before = Catalogue();
  ASSERT_TRUE(Run({"--maintenance", "as-of", "2099-01-01 00:00:00",
                   (Dir.Path() / "Data" / "Articles.xml").string()}));
  EXPECT_EQ(Process().ExitStatus(), 1);
  EXPECT_EQ(Catalogue(), before);
}

TEST_F(CatalogueHistoryE2eTest, UndoListsThenPutsBackWhatTheSourceChanged) {
  const std::string changed = Catalogue();
  const std::vector<std::string> undo = {"--maintenance", "undo",    "--source",
                                         "127.0.0.1",     "--since", "2020-01-01 00:00:00"};
  ASSERT_TRUE(Run(undo));
  EXPECT_EQ(Process().ExitStatus(), 0) << Process().Stderr();
  EXPECT_EQ(Process().Stdout(),
            "article " + kB +
                ": prix_vente '9,99' -> '3,00'\n"
                "article " +
                kA +
                ": code_barre '3400000000017' -> '-'\n"
                "vorelan-server: undo: 2 articles to put back, 0 conflicts, by 127.0.0.1 since "
                "2020-01-01 00:00:00: nothing changed (--apply does it)\n");
  EXPECT_EQ(Catalogue(), changed);

  // Refused while the server runs: the data folder is its own.
  StartServer("");
  std::vector<std::string> apply = undo;
  apply.emplace_back("--apply");
  ASSERT_TRUE(Run(apply));
  EXPECT_EQ(Process().ExitStatus(), 1);
  EXPECT_NE(Process().Stderr().find("the server must be stopped"), std::string::npos)
      << Process().Stderr();
  StopServer();

  ASSERT_TRUE(Run(apply));
  EXPECT_EQ(Process().ExitStatus(), 0) << Process().Stderr();
  const std::string after = Catalogue();
  EXPECT_NE(after.find("<prix_vente>3,00</prix_vente>"), std::string::npos) << after;
  EXPECT_EQ(after.find("3400000000017"), std::string::npos) << after;
  ASSERT_TRUE(Run({"--maintenance", "journal-check"}));
  EXPECT_EQ(Process().ExitStatus(), 0) << Process().Stdout();
}

}  // namespace
}  // namespace vorelan::e2e
