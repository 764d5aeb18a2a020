// What the article commands answer when they cannot carry out a request: ""
// (the client receives the keyword and ";"). A request that would write text
// the catalogue cannot hold is refused whole and writes nothing; a change
// whose save fails stays in memory, and the next save that works writes it,
// but it is not answered "ok".
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/server/article_form_fixture.h"
#include "tests/support/catalogue_generator.h"

namespace vorelan::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

class ArticlesRefusalsTest : public ArticleFormTest {
 protected:
  void SetUp() override {
    CodeA = ValidCip13("340093000001");
    CodeNew = ValidCip13("340093000009");
    // One line: any save rewrites it in the saved layout, so an unchanged
    // file shows that nothing was written.
    Start(CatalogueText({ArticleText(
        CodeA,
        "<designation>DOLIPRANE 500MG CPR 16</designation><prix_achat>1,20</prix_achat>"
        "<prix_vente>2,18</prix_vente><coeff>1,8</coeff><poids>5</poids>"
        "<code_barre>-</code_barre><stats><nb_fact>12</nb_fact><depuis_un_an>5</depuis_un_an>"
        "<depuis_six_mois>3</depuis_six_mois><depuis_un_mois>1</depuis_un_mois></stats>")}));
    AddClient(Form->Catalogue().GrilleArticlesUpdates, "10.0.0.5");
    AddClient(Form->Catalogue().GrilleArticlesUpdatesPourProd, "10.0.0.5");
  }

  std::string CodeA, CodeNew;
};

TEST_F(ArticlesRefusalsTest, TextTheCatalogueCannotHoldIsRefusedWholeAndWritesNothing) {
  struct Case {
    std::string keyword;
    std::string message;
    std::string report;  // after "<where> : texte refuse (...) : <keyword> "
  };
  const std::string rest = ";1,00;2,00;2,00;5;124";
  const std::vector<Case> cases{
      {"UPDATEARTICLE", CodeA + ";CR\xE8ME SOLAIRE 50ML" + rest,
       "champ 2 (designation) position 3 octet 0xE8"},
      {"UPDATEARTICLE", CodeA + ";CR\x01ME SOLAIRE 50ML" + rest,
       "champ 2 (designation) position 3 octet 0x01"},
      {"UPDATEARTICLE", CodeA + ";ABC\0DEF GHI"s + rest,
       "champ 2 (designation) position 4 octet 0x00"},
      {"UPDATEARTICLE", CodeNew + ";NOUVEL ARTICLE" + rest + "\x1B",
       "champ 7 (code_barre) position 4 octet 0x1B"},
      {"UPDATEARTICLE", CodeA.substr(0, 12) + "\xE8;CREME" + rest,
       "champ 1 (code) position 13 octet 0xE8"},
      {"UPDATEARTICLE", CodeA + ";CREME;1,\xFF;2;2;5;1",
       "champ 3 (prix_achat) position 3 octet 0xFF"},
      {"UPDATEARTICLE", CodeA + ";CREME;1;\x02;2;5;1",
       "champ 4 (prix_vente) position 1 octet 0x02"},
      {"UPDATEARTICLE", CodeA + ";CREME;1;2;2\xEF\xBF\xBE;5;1",
       "champ 5 (coeff) position 2 octet 0xEF"},
      {"UPDATEARTICLE", CodeA + ";CREME;1;2;2;\xC0\xAF;1", "champ 6 (poids) position 1 octet 0xC0"},
      {"ADDBARCODE", CodeA + ";340\x01", "champ 2 (code_barre) position 4 octet 0x01"},
      {"ADDBARCODE", "\xE8" + CodeA + ";3401", "champ 1 (code) position 1 octet 0xE8"},
      {"ADDCIP13", CodeA + ";340093000001\xE8", "champ 2 (cip13) position 13 octet 0xE8"},
      // The first group alone would be written: the second refuses both.
      {"UPDATESTATSARTICLES", CodeA + ";1;2;3;4;" + CodeA + ";5;\xED\xA0\x80;7;8",
       "champ 8 (depuis_un_an) position 1 octet 0xED"},
  };
  const std::string before = SavedCatalogue();
  const std::string info = Form->BuildArticleInfo(CodeA);
  // Each case in a period of its own: none is held back by the reports' limit.
  std::chrono::steady_clock::time_point now{};
  Form->SetReportClock([&now] { return now; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyword + " " + c.report);
    now += CONST_REPORT_SUMMARY_PERIOD;
    Messages.Clear();
    EXPECT_EQ(Handle(c.keyword, c.message), "");
    const std::string where = c.keyword == "UPDATEARTICLE" ? "UpdateArticle"
                              : c.keyword == "ADDBARCODE"  ? "AddBarCode"
                              : c.keyword == "ADDCIP13"    ? "AddCip13"
                                                           : "UpdateStatsArticles";
    EXPECT_EQ(Messages.Warnings(),
              std::vector<std::string>{"Vorelan_Server." + where +
                                       " : texte refuse (UTF-8 invalide ou caractere interdit en "
                                       "XML) : " +
                                       c.keyword + " " + c.report});
    EXPECT_TRUE(Messages.Errors().empty());
    // The trace shows where the bad byte is, never the byte itself.
    EXPECT_EQ(SM->FirstUnstorableByte(TraceFile()), 0u);

    // Nothing in memory (a save would write it), in the file, the history or
    // the clients' update lists.
    EXPECT_EQ(Form->BuildArticleInfo(CodeA), info);
    EXPECT_EQ(Get(Entete(CodeA) + ".stats.nb_fact"), "12");
    EXPECT_EQ(Get(Entete(CodeA) + ".cip13"), "");
    EXPECT_EQ(Form->Catalogue().Store().Count("articles.article"), 1u);
    EXPECT_TRUE(Form->SaveCatalogue());
    EXPECT_EQ(SavedCatalogue(), before);
    EXPECT_FALSE(fs::exists("Data/NewBarCodes.txt"));
    EXPECT_TRUE(Form->Catalogue().GrilleArticlesUpdates.Pending("10.0.0.5").empty());
    EXPECT_TRUE(Form->Catalogue().GrilleArticlesUpdatesPourProd.Pending("10.0.0.5").empty());
  }
}

// Only what a command writes is checked: a statistics group whose code names
// no article is skipped, whatever its counters hold.
TEST_F(ArticlesRefusalsTest, CountersOfAGroupThatIsSkippedAreNotChecked) {
  EXPECT_EQ(Handle("UPDATESTATSARTICLES", "ABSENT;\xE8;1;1;1;" + CodeA + ";7;6;5;4"), "ok");
  EXPECT_EQ(Get(Entete(CodeA) + ".stats.nb_fact"), "7");
  EXPECT_TRUE(Messages.Warnings().empty());
}

// ADDCIP13 only looks its article code up: the code is not refused, and the
// reports that name it show its bad bytes in hex.
TEST_F(ArticlesRefusalsTest, ALookedUpCodeIsReportedWithItsBadBytesInHex) {
  EXPECT_EQ(Handle("ADDCIP13",
                   "\xE8"
                   "ABC\x01;3400930000017"),
            "");
  EXPECT_EQ(Messages.Warnings(),
            std::vector<std::string>{"Vorelan_Server.AddCip13 : mauvais code CIP : \\xE8ABC\\x01"});
  EXPECT_EQ(Messages.Errors(),
            std::vector<std::string>{"Vorelan_Server.AddCip13 : erreur, article inexistant : "
                                     "\\xE8ABC\\x01"});
  EXPECT_EQ(SM->FirstUnstorableByte(TraceFile()), 0u);
}

TEST_F(ArticlesRefusalsTest, AccentedTextIsStoredAsReceived) {
  const std::string designation = "CR\xC3\x88ME SOLAIRE \xC3\x89T\xC3\x89 50ML";
  EXPECT_EQ(Handle("UPDATEARTICLE", CodeNew + ";" + designation + ";1,00;2,00;2,00;5;124"), "ok");
  EXPECT_EQ(Form->BuildArticleInfo(CodeNew), CodeNew + ";" + designation + ";1,00;2,00;2,00;5;124");
  EXPECT_NE(SavedArticle(CodeNew).find("<designation>" + designation + "</designation>"),
            std::string::npos);
  EXPECT_EQ(Form->Catalogue().GrilleArticlesUpdates.Pending("10.0.0.5"),
            std::vector<std::string>{CodeNew + ";" + designation + ";1,00;2,00"});
  EXPECT_TRUE(Messages.Warnings().empty());
}

// A client can send such requests at any rate: after a burst the reports are
// only counted, and the minute's timer summarises them. Each request is
// still refused.
TEST_F(ArticlesRefusalsTest, RefusalReportsAreLimitedAndSummarisedEachMinute) {
  std::chrono::steady_clock::time_point now{};
  Form->SetReportClock([&now] { return now; });
  for (int i = 0; i < CONST_REPORT_BURST + 5; ++i) {
    EXPECT_EQ(Handle("ADDCIP13", CodeA + ";\x01" + std::string(12, '3')), "");
  }
  EXPECT_EQ(Messages.Warnings().size(), size_t(CONST_REPORT_BURST));
  now += CONST_REPORT_SUMMARY_PERIOD;
  Form->Timer2Timer();
  EXPECT_EQ(
      Messages.Trace().LastLine(),
      "Vorelan_Server.AddCip13 : texte refuse (UTF-8 invalide ou caractere interdit en XML) : 5 "
      "rapports de ce genre non \xC3\xA9"
      "crits");
  EXPECT_EQ(Get(Entete(CodeA) + ".cip13"), "");
}

// "ok" means durable in the log: a catalogue file that cannot be replaced
// refuses no change; its checkpoints report it once and keep the changes in
// the log, and the next one that works writes them all.
TEST_F(ArticlesRefusalsTest, ACatalogueFileThatCannotBeReplacedRefusesNoChange) {
  const std::string before = SavedCatalogue();
  // The catalogue's place is taken by a folder: no save can replace it.
  fs::remove("Data/Articles.xml");
  fs::create_directories("Data/Articles.xml/occupied");
  struct Case {
    std::string keyword, message;
  };
  const Case cases[] = {
      {"UPDATEARTICLE", CodeA + ";DOLIPRANE 1000MG CPR 8;1,30;2,50;1,9;5;-"},
      {"ADDBARCODE", CodeA + ";3401111111111"},
      {"ADDCIP13", CodeA + ";3400930000017"},
  };
  Messages.Clear();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyword);
    EXPECT_EQ(Handle(c.keyword, c.message), "ok");
    EXPECT_FALSE(Form->SaveCatalogue());
  }
  ASSERT_EQ(Messages.Errors().size(), 1u);
  EXPECT_EQ(Messages.Errors()[0].rfind("TXMLDBManager.Save : impossible d'enregistrer", 0), 0u)
      << Messages.Errors()[0];
  // In memory, and told to the clients, as every change is.
  EXPECT_EQ(Form->BuildArticleInfo(CodeA),
            CodeA + ";DOLIPRANE 1000MG CPR 8;1,30;2,50;1,9;5;3401111111111");
  EXPECT_EQ(Get(Entete(CodeA) + ".cip13"), "3400930000017");
  EXPECT_EQ(Form->Catalogue().GrilleArticlesUpdates.Pending("10.0.0.5"),
            std::vector<std::string>{CodeA + ";DOLIPRANE 1000MG CPR 8;1,30;2,50"});
  EXPECT_EQ(Form->Catalogue().GrilleArticlesUpdatesPourProd.Pending("10.0.0.5"),
            std::vector<std::string>{CodeA + ";3401111111111"});
  EXPECT_EQ(ReadWholeFile("Data/NewBarCodes.txt"), CodeA + ";3401111111111\r\n");

  // Room again: the next checkpoint writes all three.
  fs::remove_all("Data/Articles.xml");
  Messages.Clear();
  const std::string saved = SavedArticle(CodeA);
  EXPECT_TRUE(Messages.Errors().empty());
  EXPECT_NE(saved.find("<designation>DOLIPRANE 1000MG CPR 8</designation>"), std::string::npos);
  EXPECT_NE(saved.find("<code_barre>3401111111111</code_barre>"), std::string::npos);
  EXPECT_NE(saved.find("<cip13>3400930000017</cip13>"), std::string::npos);
  EXPECT_NE(SavedCatalogue(), before);
}

}  // namespace
}  // namespace vorelan::testing
