// The catalogue's history put to work, the window's clock fixed: a scripted
// day of every changing command from several sources, a check's
// corrections, a stock expiry and a backup at midnight; the catalogue as of
// several moments against the files saved at those moments; the journal
// check, identical and then with a line removed by hand; one source's import
// undone among another's edits.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/catalogue/journal_point.h"
#include "app/server/catalogue_as_of.h"
#include "app/server/journal_check.h"
#include "app/server/undo_changes.h"
#include "app/server/vorelan_server_unit.h"
#include "tests/app/server/article_form_fixture.h"
#include "tests/support/catalogue_generator.h"

namespace vorelan::testing {
namespace {

namespace fs = std::filesystem;

const std::string kA = "3400930000001";
const std::string kB = "3400930000002";
const std::string kC = "3400930000003";
const std::string kD = "3400930000004";

std::string Article(const std::string& ACode, const std::string& ADesignation) {
  return ArticleText(
      ACode, "<designation>" + ADesignation +
                 "</designation><prix_achat>1,00</prix_achat><prix_vente>2,00</prix_vente>"
                 "<coeff>2,00</coeff><poids>10</poids><code_barre>-</code_barre><stats>"
                 "<nb_fact>0</nb_fact><depuis_un_an>0</depuis_un_an><depuis_six_mois>0"
                 "</depuis_six_mois><depuis_un_mois>0</depuis_un_mois><en_stock>oui</en_stock>"
                 "<reaffecte_le>01/03/2024</reaffecte_le></stats>");
}

class CatalogueHistoryTest : public ArticleFormTest {
 protected:
  // The catalogue of three articles, changed and saved on 10 March at 9:00
  // (its file then has a journal point), and kept as the backup of 11 March
  // by the first save after midnight.
  void SetUp() override {
    Start(CatalogueText({Article(kA, "DOLIPRANE 500MG CPR 16"), Article(kB, "EFFERALGAN 1G CPR"),
                         Article(kC, "SPASFON LYOC 80MG")}));
    At(10, 9, 0);
    Send("UPDATEARTICLE", kA + ";DOLIPRANE 500MG CPR 16;1,10;2,20;2,00;10;-", "10.0.0.5", 4000);
    FirstDay = SavedCatalogue();
    At(11, 0, 0, 30);
    Send("ADDBARCODE", kA + ";3400000000017", "10.0.0.6", 5000);
    Midnight = SavedCatalogue();
    ASSERT_TRUE(fs::exists("Data/Backups/Articles-2024-03-11.xml"));
    ASSERT_TRUE(fs::exists("Data/Backups/Articles-2024-03-11.point"));
  }

  void At(int Day, int Hour, int Minute, int Second = 0) {
    Form->Clock().SetFixed(LocalTime(2024, 3, Day, Hour, Minute, Second));
  }
  // A request from AIp:APort, its change durable.
  std::string Send(const std::string& AKeyword, const std::string& AMessage,
                   const std::string& AIp = "10.0.0.5", uint16_t APort = 4000) {
    const std::string reply = OnReceiveArticles(AKeyword, AMessage, AIp, APort);
    Form->EndOfChange();
    Harness.RunDisk();
    return reply;
  }
  // The catalogue as of AMoment ("" for now), in the saved layout.
  std::string AsOf(const std::string& AMoment) {
    TCatalogueRebuild rebuild;
    std::string reason;
    EXPECT_TRUE(rebuild.Build(AMoment, "as-of.xml", reason)) << AMoment << ": " << reason;
    EXPECT_TRUE(rebuild.Save(reason)) << reason;
    return ReadWholeFile("as-of.xml");
  }
  static std::string Journal(const std::string& ADay) {
    return ReadWholeFile("Data/Changes/" + ADay + ".log");
  }

  std::string FirstDay;
  std::string Midnight;
};

TEST_F(CatalogueHistoryTest, EachBackupKeepsTheJournalPointOfTheFileItKeeps) {
  TJournalPoint point;
  std::string reason;
  ASSERT_TRUE(
      ReadJournalPoint(SystemFileSystem(), "Data/Backups/Articles-2024-03-11.point", point, reason))
      << reason;
  // The day-10 file held the one line of that day, whole.
  EXPECT_EQ(point.File, "2024-03-10.log");
  EXPECT_EQ(point.Offset, Journal("2024-03-10").size());
  EXPECT_EQ(point.TakenAt, "2024-03-10 09:00:00");
  EXPECT_EQ(ReadWholeFile("Data/Backups/Articles-2024-03-11.xml"), FirstDay);
  // The first backup kept the file written before the server: no point.
  EXPECT_TRUE(fs::exists("Data/Backups/Articles-2024-03-10.xml"));
  EXPECT_FALSE(fs::exists("Data/Backups/Articles-2024-03-10.point"));
  // The catalogue's own point follows the midnight line.
  ASSERT_TRUE(ReadJournalPoint(SystemFileSystem(), "Data/Articles.point", point, reason)) << reason;
  EXPECT_EQ(point.File, "2024-03-11.log");
  EXPECT_EQ(point.Offset, Journal("2024-03-11").size());
}

TEST_F(CatalogueHistoryTest, AScriptedDayIsRebuiltAsOfEachMomentAndTheJournalProvesItself) {
  At(11, 10, 0);
  Send("UPDATEARTICLE", kB + ";EFFERALGAN 1G CPR;1,50;3,00;2,00;12;-", "10.0.0.6", 5000);
  At(11, 10, 5);
  Send("ARTICLESCANSTOCK", kC);
  At(11, 10, 10);
  Send("REAFFECTATIONSTOCK", kC, "10.0.0.6", 5000);
  At(11, 10, 15);
  Send("UPDATESTATSARTICLES", kA + ";1;2;3;4;" + kB + ";5;6;7;8");
  At(11, 10, 20);
  Send("ADDCIP13", kB + ";" + ValidCip13("340093000012"), "10.0.0.6", 5000);
  At(11, 10, 25);
  Send("ARTICLESCAN", kA);
  At(11, 10, 30);
  const std::string tenThirty = SavedCatalogue();

  // The check corrects a coefficient and a weight the client sent.
  At(11, 11, 0);
  Send("UPDATEARTICLE", kC + ";SPASFON LYOC 80MG;2,00;5,00;9,99;1,5;-");
  At(11, 11, 5);
  {
    const TChangeJournal::TSourceScope source(Form->Journal(), CONST_SOURCE_OPERATOR);
    Form->CheckBaseAndCorrige_ButtonClick();
  }
  Form->EndOfChange();
  Harness.RunDisk();
  ASSERT_NE(Journal("2024-03-11").find(";operator;correction;"), std::string::npos);
  // The stock list takes kB out of stock (reassigned on 1 March).
  At(11, 12, 0);
  Send("GRILLESTOCK", "");
  ASSERT_NE(Journal("2024-03-11").find(";server;stock-expiry;" + kB), std::string::npos);
  At(11, 12, 30);
  Send("DELETEARTICLE", kB, "10.0.0.6", 5000);
  Send("UPDATEARTICLE", kD + ";SMECTA 3G PDR;1,00;2,50;2,50;5;3400000000024");
  At(11, 13, 0);
  const std::string onePm = SavedCatalogue();

  EXPECT_EQ(AsOf("2024-03-10 09:00:00"), FirstDay);
  EXPECT_EQ(AsOf("2024-03-11 00:00:30"), Midnight);
  EXPECT_EQ(AsOf("2024-03-11 10:30:00"), tenThirty);
  EXPECT_EQ(AsOf("2024-03-11 13:00:00"), onePm);
  EXPECT_EQ(AsOf(""), onePm);

  // Before the oldest backup with a point: refused, naming it.
  TCatalogueRebuild early;
  std::string reason;
  EXPECT_FALSE(early.Build("2024-03-10 08:59:59", "early.xml", reason));
  EXPECT_NE(reason.find("Articles-2024-03-11.xml"), std::string::npos) << reason;
  EXPECT_FALSE(fs::exists("early.xml"));

  TCatalogueRebuild now;
  ASSERT_TRUE(now.Build("", "now.xml", reason)) << reason;
  EXPECT_FALSE(FirstDifference(now.Catalogue().Store(), Form->Catalogue().Store()).Found);

  // The reassignment's line removed by hand: its date is the first
  // difference, and the report shows that article's lines.
  std::string journal = Journal("2024-03-11");
  const size_t line = journal.find("10.0.0.6:5000;REAFFECTATIONSTOCK");
  ASSERT_NE(line, std::string::npos);
  const size_t start = journal.rfind("\r\n", line) + 2;
  journal.erase(start, journal.find("\r\n", line) + 2 - start);
  WriteWholeFile("Data/Changes/2024-03-11.log", journal);
  TCatalogueRebuild damaged;
  ASSERT_TRUE(damaged.Build("", "damaged.xml", reason)) << reason;
  const TCatalogueDifference difference =
      FirstDifference(damaged.Catalogue().Store(), Form->Catalogue().Store());
  ASSERT_TRUE(difference.Found);
  EXPECT_EQ(difference.Code, kC);
  EXPECT_EQ(difference.Field, "stats.reaffecte_le");
  EXPECT_EQ(difference.Rebuilt, "01/03/2024");
  EXPECT_EQ(difference.Catalogue, "11/03/2024");
  const std::vector<std::string> report = JournalCheckReport(damaged, difference, false);
  ASSERT_GE(report.size(), 3u);
  EXPECT_NE(report[0].find("article " + kC +
                           ", stats.reaffecte_le: rebuilt '01/03/2024', "
                           "catalogue '11/03/2024'"),
            std::string::npos)
      << report[0];
  EXPECT_NE(report.back().find(";correction;"), std::string::npos) << report.back();
}

TEST_F(CatalogueHistoryTest, AJournalWithoutTheBackupsDayIsAGapNamedInTheRefusal) {
  fs::remove("Data/Changes/2024-03-10.log");
  TCatalogueRebuild rebuild;
  std::string reason;
  EXPECT_FALSE(rebuild.Build("", "gap.xml", reason));
  EXPECT_NE(reason.find("2024-03-10.log is missing"), std::string::npos) << reason;
}

TEST_F(CatalogueHistoryTest, AnImportIsUndoneButWhereAnotherSourceChangedTheArticleSince) {
  // The production program's import from 10.0.0.7, another client's edits
  // in between and after it.
  At(11, 14, 0);
  const std::string before = SavedCatalogue();
  At(11, 14, 1);
  Send("UPDATEARTICLE", kA + ";DOLIPRANE 500MG CPR 16;9,00;99,00;11,00;10;-", "10.0.0.7", 6000);
  Send("UPDATEARTICLE", kB + ";EFFERALGAN 1G CPR;9,00;99,00;11,00;12;-", "10.0.0.7", 6000);
  At(11, 14, 2);
  Send("UPDATEARTICLE", kC + ";SPASFON LYOC 80MG;1,00;2,00;2,00;10;-", "10.0.0.8", 7000);
  Send("UPDATEARTICLE", kD + ";SMECTA 3G PDR;9,00;99,00;11,00;5;-", "10.0.0.7", 6001);
  Send("ADDCIP13", kA + ";" + ValidCip13("340093000001"), "10.0.0.7", 6000);
  At(11, 14, 3);
  Send("UPDATEARTICLE", kB + ";EFFERALGAN 1G CPR;1,50;3,50;2,33;12;-", "10.0.0.8", 7000);
  Send("ARTICLESCAN", kC, "10.0.0.8", 7000);

  TCatalogueRebuild rebuild;
  std::string reason;
  ASSERT_TRUE(rebuild.Build("2024-03-11 14:00:00", "undo.xml", reason)) << reason;
  const TUndoPlan plan = PlanUndo(rebuild, "10.0.0.7", Form->Catalogue().Store());
  const std::vector<std::string> listing = UndoListing(plan);
  ASSERT_EQ(listing.size(), 3u);
  EXPECT_EQ(listing[0].rfind("article " + kA + ": prix_achat '9,00' -> '1,10'", 0), 0u)
      << listing[0];
  EXPECT_NE(listing[0].find("cip13 '" + ValidCip13("340093000001") + "' -> ''"), std::string::npos)
      << listing[0];
  EXPECT_EQ(listing[1], "article " + kD + ": removed (it did not exist then)");
  EXPECT_EQ(listing[2].rfind("article " + kB +
                                 ": conflict, left as it is: also changed by "
                                 "10.0.0.8:7000 (2024-03-11.log:",
                             0),
            0u)
      << listing[2];

  const std::string journalBefore = Journal("2024-03-11");
  {
    const TChangeJournal::TSourceScope source(Form->Journal(), CONST_SOURCE_MAINTENANCE);
    ApplyUndo(plan, Form->Catalogue().Store(), Form->Journal());
  }
  Form->EndOfChange();
  Harness.RunDisk();
  // kA as before the import, kD gone, kB and kC as the other client left them.
  const std::string after = SavedCatalogue();
  const auto article = [](const std::string& AFile, const std::string& ACode) {
    const size_t at = AFile.find("<article code=\"" + ACode + "\">");
    return at == std::string::npos ? std::string()
                                   : AFile.substr(at, AFile.find("</article>", at) - at);
  };
  // The CIP13 leaf the import added stays, emptied: the rest is as before.
  std::string expectedA = article(before, kA);
  ASSERT_NE(expectedA, "");
  std::string afterA = article(after, kA);
  const size_t cip13 = afterA.find("<cip13");
  ASSERT_NE(cip13, std::string::npos) << afterA;
  afterA.erase(afterA.rfind("\r\n", cip13),
               afterA.find("\r\n", cip13) - afterA.rfind("\r\n", cip13));
  EXPECT_EQ(afterA, expectedA);
  EXPECT_EQ(article(after, kD), "");
  EXPECT_NE(article(after, kB).find("<prix_vente>3,50</prix_vente>"), std::string::npos);
  EXPECT_NE(article(after, kC).find("<date_dernier_scan>11/03/2024</date_dernier_scan>"),
            std::string::npos);
  // Each change of the undo is the maintenance's "undo".
  const std::string added = Journal("2024-03-11").substr(journalBefore.size());
  EXPECT_NE(
      added.find(";maintenance;undo;articles.article-code=" + kA + ".prix_vente;99,00;2,20\r\n"),
      std::string::npos)
      << added;
  EXPECT_NE(added.find(";maintenance;undo;DELETE;" + kD + "\r\n"), std::string::npos) << added;
  EXPECT_EQ(added.find("10.0.0.7"), std::string::npos);

  // The undo's lines replay: the journal still proves the catalogue.
  EXPECT_EQ(AsOf(""), after);
  // Undone again, nothing is left to put back; the undo's own changes make
  // no conflict.
  TCatalogueRebuild again;
  ASSERT_TRUE(again.Build("2024-03-11 14:00:00", "again.xml", reason)) << reason;
  const TUndoPlan second = PlanUndo(again, "10.0.0.7", Form->Catalogue().Store());
  EXPECT_TRUE(second.PutBack.empty());
  EXPECT_EQ(second.Conflicts.size(), 1u);
}

// The goal's size: a thousand edits by the production program, a till's
// edits on ten of those articles after it; the undo leaves the other 990
// exactly as before the import, the ten as the till left them.
class LargeImportUndoTest : public ArticleFormTest {};

TEST_F(LargeImportUndoTest, EveryArticleButTheConflictsIsAsBeforeTheImport) {
  constexpr int kArticles = 1200;
  constexpr int kImported = 1000;
  const TCatalogueGenerator generator;
  Start(generator.Text(kArticles));
  const std::vector<std::string> codes = generator.Codes(kArticles);
  const auto send = [&](const std::string& AMessage, const std::string& AIp, uint16_t APort) {
    EXPECT_EQ(OnReceiveArticles("UPDATEARTICLE", AMessage, AIp, APort), "ok");
    Form->EndOfChange();
  };
  // A file with a journal point, kept by the next day's first save.
  Form->Clock().SetFixed(LocalTime(2024, 3, 10, 9, 0));
  send(codes[1100] + ";ARTICLE DU DIX;1,00;2,00;2,00;10;-", "10.0.0.5", 4000);
  ASSERT_TRUE(Form->SaveCatalogue());
  Form->Clock().SetFixed(LocalTime(2024, 3, 11, 8, 0));
  send(codes[1101] + ";ARTICLE DU ONZE;1,00;2,00;2,00;10;-", "10.0.0.5", 4000);
  ASSERT_TRUE(Form->SaveCatalogue());
  Harness.RunDisk();
  TCatalogueRebuild atEight;
  std::string reason;
  ASSERT_TRUE(atEight.Build("2024-03-11 08:00:00", "eight.xml", reason)) << reason;
  ASSERT_TRUE(atEight.Save(reason)) << reason;
  const std::string before = ReadWholeFile("eight.xml");
  ASSERT_EQ(before, ReadWholeFile("Data/Articles.xml"));

  Form->Clock().SetFixed(LocalTime(2024, 3, 11, 14, 0));
  for (int i = 0; i < kImported; ++i) {
    send(codes[i] + ";IMPORT " + std::to_string(i) + ";9,00;99,00;11,00;1;-", "10.0.0.30", 6000);
  }
  Form->Clock().SetFixed(LocalTime(2024, 3, 11, 15, 0));
  for (int i = 0; i < 10; ++i) {
    send(codes[i * 97] + ";CORRIGE A LA CAISSE;1,00;3,00;3,00;10;-", "10.0.0.21", 5000);
  }
  Harness.RunDisk();

  TCatalogueRebuild atTwo;
  ASSERT_TRUE(atTwo.Build("2024-03-11 13:59:59", "two.xml", reason)) << reason;
  const TUndoPlan plan = PlanUndo(atTwo, "10.0.0.30", Form->Catalogue().Store());
  EXPECT_EQ(plan.PutBack.size(), static_cast<size_t>(kImported - 10));
  ASSERT_EQ(plan.Conflicts.size(), 10u);
  {
    const TChangeJournal::TSourceScope source(Form->Journal(), CONST_SOURCE_MAINTENANCE);
    ApplyUndo(plan, Form->Catalogue().Store(), Form->Journal());
  }
  const std::string after = SavedCatalogue();
  const auto article = [](const std::string& AFile, const std::string& ACode) {
    const size_t at = AFile.find("<article code=\"" + ACode + "\">");
    return at == std::string::npos ? std::string()
                                   : AFile.substr(at, AFile.find("</article>", at) - at);
  };
  for (int i = 0; i < kArticles; ++i) {
    const bool conflict = i < 10 * 97 && i % 97 == 0;
    if (conflict) {
      EXPECT_NE(article(after, codes[i]).find("CORRIGE A LA CAISSE"), std::string::npos) << i;
    } else {
      EXPECT_EQ(article(after, codes[i]), article(before, codes[i])) << i;
    }
  }
}

TEST(UndoSource, AnAddressAloneNamesEveryPortOfIt) {
  EXPECT_TRUE(IsSameSource("10.0.0.7:6000", "10.0.0.7"));
  EXPECT_TRUE(IsSameSource("10.0.0.7:6000", "10.0.0.7:6000"));
  EXPECT_FALSE(IsSameSource("10.0.0.7:6001", "10.0.0.7:6000"));
  EXPECT_FALSE(IsSameSource("10.0.0.70:6000", "10.0.0.7"));
  EXPECT_TRUE(IsSameSource("operator", "operator"));
  EXPECT_FALSE(IsSameSource("maintenance", "operator"));
}

}  // namespace
}  // namespace vorelan::testing
