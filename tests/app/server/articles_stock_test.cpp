// Statistics, scans and stock through the main window's handlers: the
// counters written by a statistics batch, the statistics list, the stock
// flags and dates set by scans and reassignments, and the stock list's
// expiry of articles reassigned on an earlier day.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/server/article_form_fixture.h"
#include "tests/support/catalogue_generator.h"

namespace vorelan::testing {
namespace {

class ArticlesStockTest : public ArticleFormTest {
 protected:
  void SetUp() override {
    Start(CatalogueText(
        {ArticleText("A1",
                     "<designation>ALPHA</designation><stats><nb_fact>1</nb_fact>"
                     "<depuis_un_an>0</depuis_un_an><en_stock>oui</en_stock></stats>"),
         ArticleText("B-2.x",
                     "<designation>BETA</designation><stats><depuis_un_an>00</depuis_un_an>"
                     "</stats>"),
         ArticleText("C3",
                     "<designation>GAMMA</designation><stats><depuis_un_an>0,0</depuis_un_an>"
                     "<en_stock>oui</en_stock></stats>"),
         ArticleText("DUP", "<designation>DOUBLON 1</designation>"),
         ArticleText("DUP", "<designation>DOUBLON 2</designation>")}));
    Form->Clock().SetFixed(LocalTime(2024, 3, 9, 15, 30));
  }
  std::string Stats(const std::string& Code, const std::string& Field) {
    return Get(Entete(Code) + ".stats." + Field);
  }
  int ArticleCount() { return SM->FieldCount(Get("articles.article.designation"), ';'); }
};

TEST_F(ArticlesStockTest, StatisticsBatchWritesCompleteGroupsOnlyAndFillsEmptyCountersWithZero) {
  // Two complete groups (the second for a code with path characters), an
  // unknown code, a duplicated code, then one stray field.
  EXPECT_EQ(Form->UpdateStatsArticles("A1;;5;;;B-2.x;7;8;9;10;NOPE;1;1;1;1;DUP;2;2;2;2;A1"), "ok");
  EXPECT_EQ(Stats("A1", "nb_fact"), "0");
  EXPECT_EQ(Stats("A1", "depuis_un_an"), "5");
  EXPECT_EQ(Stats("A1", "depuis_six_mois"), "0");
  EXPECT_EQ(Stats("A1", "depuis_un_mois"), "0");
  EXPECT_EQ(Stats("B-2.x", "nb_fact") + "|" + Stats("B-2.x", "depuis_un_mois"), "7|10");
  // Neither the unknown code nor the duplicated one gets anything.
  EXPECT_EQ(Get(Entete("NOPE") + ".code"), "");
  EXPECT_EQ(ArticleCount(), 5);
  EXPECT_EQ(Stats("DUP", "nb_fact"), "");
  EXPECT_EQ(Form->Controls().ProgressBar1.Max(), 4);
  EXPECT_EQ(Form->Controls().ProgressBar1.Position(), 3);

  EXPECT_EQ(Form->UpdateStatsArticles("A1;9;9;9"), "ok");  // four fields: no group
  EXPECT_EQ(Stats("A1", "nb_fact"), "0");
  EXPECT_TRUE(Messages.Errors().empty());
}

TEST_F(ArticlesStockTest, StatisticsListLeavesOutOnlyTheExactTextZero) {
  Form->UpdateStatsArticles("DUP;0;3;0;0");  // not applied: DUP names two articles
  // The duplicates have no depuis_un_an: give both one so the columns match.
  Form->Catalogue().Store().Put(Entete("DUP") + ".stats.depuis_un_an=4");
  EXPECT_EQ(Form->BuildStatsArticles(), "B-2.x;00;C3;0,0;DUP;4;DUP;4");
  EXPECT_TRUE(Messages.Errors().empty());
}

TEST_F(ArticlesStockTest, StatisticsListWithAMissingCounterReportsTheCountsAndAnswersEmpty) {
  EXPECT_EQ(Form->BuildStatsArticles(), "");
  const std::string error =
      "TArticles_Form.BuildStatsArticles: pb de structure nb code 5 <> nb Stats 3";
  ASSERT_EQ(Messages.Errors(), std::vector<std::string>{error});
  EXPECT_NE(TraceFile().find(error + "\r\n"), std::string::npos);
}

TEST_F(ArticlesStockTest, ScansSetTheStockFlagAndStampToday) {
  EXPECT_EQ(Form->ScanArticle("A1", false), "ok");
  EXPECT_EQ(Stats("A1", "en_stock") + " " + Stats("A1", "date_dernier_scan"), "non 09/03/2024");
  EXPECT_EQ(Form->ScanArticle("B-2.x", true), "ok");
  EXPECT_EQ(Stats("B-2.x", "en_stock") + " " + Stats("B-2.x", "date_dernier_scan"),
            "oui 09/03/2024");
  // Saved layout: the new leaves follow the existing ones in the stats block.
  Form->Catalogue().Store().Save();
  EXPECT_NE(
      SavedArticle("A1").find("      <stats>\r\n        <nb_fact>1</nb_fact>\r\n"
                              "        <depuis_un_an>0</depuis_un_an>\r\n"
                              "        <en_stock>non</en_stock>\r\n"
                              "        <date_dernier_scan>09/03/2024</date_dernier_scan>\r\n"),
      std::string::npos)
      << SavedArticle("A1");
}

TEST_F(ArticlesStockTest, ScanOrReassignmentOfAnEmptyUnknownOrSharedCodeChangesNothing) {
  const std::string before = Get("articles.article.stats.en_stock") + "|" +
                             Get("articles.article.stats.date_dernier_scan") + "|" +
                             Get("articles.article.stats.reaffecte_le");
  for (const std::string code : {"", "NOPE", "DUP", "A"}) {
    EXPECT_EQ(Form->ScanArticle(code, true), "ok");
    EXPECT_EQ(Form->ScanArticle(code, false), "ok");
    EXPECT_EQ(Form->ReaffecterArticle(code), "ok");
  }
  EXPECT_EQ(Get("articles.article.stats.en_stock") + "|" +
                Get("articles.article.stats.date_dernier_scan") + "|" +
                Get("articles.article.stats.reaffecte_le"),
            before);
  EXPECT_EQ(ArticleCount(), 5);
  EXPECT_TRUE(Messages.Errors().empty());
}

TEST_F(ArticlesStockTest, ReassignedArticleStaysInStockForTheDayAndLeavesItTheNextDay) {
  EXPECT_EQ(Form->ReaffecterArticle("A1"), "ok");
  EXPECT_EQ(Stats("A1", "reaffecte_le"), "09/03/2024");
  EXPECT_EQ(Stats("A1", "en_stock"), "oui");  // the flag is not touched
  EXPECT_EQ(Form->BuildStockArticles(), "A1;C3");

  Form->Clock().SetFixed(LocalTime(2024, 3, 9, 23, 59));
  EXPECT_EQ(Form->BuildStockArticles(), "A1;C3");

  // Scanned into stock again: the old reassignment date still expires it.
  Form->Clock().SetFixed(LocalTime(2024, 3, 10, 0, 1));
  EXPECT_EQ(Form->BuildStockArticles(), "C3");
  EXPECT_EQ(Stats("A1", "en_stock"), "non");
  Form->ScanArticle("A1", true);
  EXPECT_EQ(Form->BuildStockArticles(), "C3");

  // A date ahead of today by a day or more expires the article as well.
  Form->Clock().SetFixed(LocalTime(2024, 3, 8, 12, 0));
  Form->Catalogue().Store().Put(Entete("C3") + ".stats.reaffecte_le=09/03/2024");
  EXPECT_EQ(Form->BuildStockArticles(), "C3");
  Form->Clock().SetFixed(LocalTime(2024, 3, 7, 23, 0));
  EXPECT_EQ(Form->BuildStockArticles(), "");
  EXPECT_TRUE(Messages.Errors().empty());
}

TEST_F(ArticlesStockTest, ReassignmentDateThatNamesNoDayLeavesTheArticleInStock) {
  struct Case {
    std::string value;
    bool traced;
  };
  for (const Case& c :
       {Case{"35/01/2024", true}, Case{"12/15/2023", true}, Case{"29/02/2023", true},
        Case{"2024-03-01", false}, Case{"1/3/2024", false}, Case{"", false}}) {
    SCOPED_TRACE(c.value);
    Messages.Clear();
    Form->Catalogue().Store().Put(Entete("A1") + ".stats.reaffecte_le=" + EscapePathValue(c.value));
    EXPECT_EQ(Form->BuildStockArticles(), "A1;C3");
    EXPECT_EQ(Stats("A1", "en_stock"), "oui");
    if (c.traced) {
      EXPECT_EQ(Messages.Trace().LastLine(),
                "TArticles_Form.BuildStockArticles : date de reaffectation invalide, article "
                "laisse en stock : A1 " +
                    c.value);
    } else {
      EXPECT_EQ(Messages.Trace().Count(), 0);
    }
    EXPECT_TRUE(Messages.Errors().empty());
  }
}

TEST_F(ArticlesStockTest, RequestsAreLoggedWithTheirOkReply) {
  TMemo& log = Form->Controls().Articles_Memo;
  log.Clear();
  EXPECT_EQ(OnReceiveArticles("ARTICLESCANSTOCK", "B-2.x", "10.0.0.5"), "ok");
  EXPECT_EQ(OnReceiveArticles("GRILLESTOCK", "ignored", "10.0.0.5"), "A1;B-2.x;C3");
  ASSERT_EQ(log.Count(), 4);
  EXPECT_EQ(log.Line(0), "-- 09/03/2024 15:30:00 -- ID ARTICLESCANSTOCK MSG B-2.x");
  EXPECT_EQ(log.Line(1), "-- 09/03/2024 15:30:00 -- Reponse : ok");
  EXPECT_EQ(log.Line(3), "-- 09/03/2024 15:30:00 -- Reponse : A1;B-2.x;C3");
}

TEST_F(ArticlesStockTest, StockAndStatsButtons) {
  Form->Button2Click();
  Form->Controls().Button4.Click();
  EXPECT_EQ(Form->Controls().Articles_Memo.LastLine(), "A1;C3");
  Form->Controls().Button1.Click();  // the statistics list is built and dropped
  EXPECT_EQ(Form->Controls().Articles_Memo.Count(), 1);
}

}  // namespace
}  // namespace vorelan::testing
