// Article editing through the main window's handlers: the record a new
// article gets, what an update keeps, the value checks and their reports,
// escaping of values in paths, the reply of INFOARTICLE, deletion and the
// general grid's update lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/server/article_form_fixture.h"
#include "tests/support/catalogue_generator.h"

namespace vorelan::testing {
namespace {

// Runs the article commands of the main window on a small catalogue of four articles and compares
// the reply, the store's content, the saved XML, the clients' pending entries and the messages.
// SetUp starts the form on the same catalogue before each test, so a test can compare whole column
// reads and notice a change to an article it never named. Most tests call the form's methods
// directly, while the last one goes through the dispatcher to see the request log as well.
// Messages gathers reports over successive calls, which is why tests that make several failing
// requests clear it in between.
class ArticlesEditingTest : public ArticleFormTest {
 protected:
  void SetUp() override {
    // The codes have to be set before Start, because the catalogue text is built from them.
    CodeA = ValidCip13("340093000001");
    CodeB = ValidCip13("340093000002");
    CodeTwice = ValidCip13("340093000003");
    // Deliberately left out of the catalogue below: tests use it to create an article, to ask for
    // an unknown one and to delete an absent one. It must pass the CIP check, or the tests that
    // expect an empty trace would find a warning there.
    CodeNew = ValidCip13("340093000009");
    // A: counted sales, one counter empty and one missing, a CIP13 code.
    // B: no poids and no code_barre element. CodeTwice: two articles.
    Start(CatalogueText(
        {ArticleText(
             CodeA,
             "<designation>DOLIPRANE 500MG CPR 16</designation><prix_achat>1,20</prix_achat>"
             "<prix_vente>2,18</prix_vente><coeff>1,8</coeff><poids>0,05</poids>"
             "<code_barre>-</code_barre><cip13>3400930000017</cip13>"
             "<stats><nb_fact>12</nb_fact><depuis_un_an>5</depuis_un_an><depuis_six_mois/>"
             "<en_stock>oui</en_stock></stats>"),
         ArticleText(CodeB,
                     "<designation>SPASFON LYOC 80MG</designation><prix_achat>2,00</prix_achat>"
                     "<prix_vente>3,50</prix_vente><coeff>1,75</coeff>"),
         ArticleText(CodeTwice, "<designation>PREMIER DOUBLON</designation>"),
         ArticleText(CodeTwice, "<designation>SECOND DOUBLON</designation>")}));
  }

  std::string CodeA, CodeB, CodeTwice, CodeNew;
};

TEST_F(ArticlesEditingTest, NewCodeCreatesACompleteRecordSavesItAndTellsEveryGeneralGridClient) {
  AddClient(Form->Catalogue().GrilleArticlesUpdates, "10.0.0.5");
  AddClient(Form->Catalogue().GrilleArticlesUpdates, "10.0.0.6");
  // The same address is in both lists, so the empty production list checked below means that the
  // update does not feed it, not that the client was unknown there.
  AddClient(Form->Catalogue().GrilleArticlesUpdatesPourProd, "10.0.0.5");

  // Seven fields separated by ";", so a comma can serve as the decimal sign. Prices accept either
  // sign and are stored with a comma and two decimals: 1.5 becomes 1,50 and 3,2 becomes 3,20. The
  // coefficient 2 and the weight 0,1 are stored as received.
  EXPECT_EQ(Form->UpdateArticle(CodeNew + ";EFFERALGAN 1G CPR;1.5;3,2;2;0,1;3401234567890"), "ok");

  // The whole text is compared, which fixes the order of the elements, the indentation, the CRLF
  // line ends and the four counters at 0.
  EXPECT_EQ(SavedArticle(CodeNew), "    <article code=\"" + CodeNew +
                                       "\">\r\n"
                                       "      <code>" +
                                       CodeNew +
                                       "</code>\r\n"
                                       "      <designation>EFFERALGAN 1G CPR</designation>\r\n"
                                       "      <prix_achat>1,50</prix_achat>\r\n"
                                       "      <prix_vente>3,20</prix_vente>\r\n"
                                       "      <coeff>2</coeff>\r\n"
                                       "      <poids>0,1</poids>\r\n"
                                       "      <code_barre>3401234567890</code_barre>\r\n"
                                       "      <stats>\r\n"
                                       "        <nb_fact>0</nb_fact>\r\n"
                                       "        <depuis_un_an>0</depuis_un_an>\r\n"
                                       "        <depuis_six_mois>0</depuis_six_mois>\r\n"
                                       "        <depuis_un_mois>0</depuis_un_mois>\r\n"
                                       "      </stats>\r\n"
                                       "    </article>\r\n");
  // Appended after the existing articles.
  EXPECT_GT(SavedCatalogue().find("code=\"" + CodeNew + "\""),
            SavedCatalogue().find("SECOND DOUBLON"));

  // An entry holds the code, the designation and both prices as stored, not as sent: 1,50 where
  // the request said 1.5. Comparing the whole vector also proves that one update leaves one entry
  // per client.
  const std::vector<std::string> expected{CodeNew + ";EFFERALGAN 1G CPR;1,50;3,20"};
  EXPECT_EQ(Form->Catalogue().GrilleArticlesUpdates.Pending("10.0.0.5"), expected);
  EXPECT_EQ(Form->Catalogue().GrilleArticlesUpdates.Pending("10.0.0.6"), expected);
  EXPECT_TRUE(Form->Catalogue().GrilleArticlesUpdatesPourProd.Pending("10.0.0.5").empty());
  EXPECT_TRUE(Messages.Errors().empty());
  EXPECT_EQ(Messages.Trace().Count(), 0) << Messages.Trace().Text();
}

TEST_F(ArticlesEditingTest, UpdateOfAnExistingArticleRewritesItsFieldsAndKeepsTheRest) {
  // The last two fields are empty and are treated differently: the weight 0,05 is overwritten with
  // nothing, while an empty barcode is stored as "-". The reply below therefore ends in ";;-".
  EXPECT_EQ(Form->UpdateArticle(CodeA + ";DOLIPRANE 1000MG CPR 8;1,3;2,5;1,9;;"), "ok");
  EXPECT_EQ(Form->BuildArticleInfo(CodeA), CodeA + ";DOLIPRANE 1000MG CPR 8;1,30;2,50;1,9;;-");
  // Counted sales stay; only the empty and the missing counter start at 0.
  EXPECT_EQ(Get(Entete(CodeA) + ".stats.nb_fact"), "12");
  EXPECT_EQ(Get(Entete(CodeA) + ".stats.depuis_un_an"), "5");
  EXPECT_EQ(Get(Entete(CodeA) + ".stats.depuis_six_mois"), "0");
  EXPECT_EQ(Get(Entete(CodeA) + ".stats.depuis_un_mois"), "0");
  // The request has no field for en_stock or cip13. They survive only if the update writes into
  // the existing record instead of rebuilding it.
  EXPECT_EQ(Get(Entete(CodeA) + ".stats.en_stock"), "oui");
  EXPECT_EQ(Get(Entete(CodeA) + ".cip13"), "3400930000017");
  // Same four codes in the same order: the article was changed in place, neither appended again
  // nor moved.
  EXPECT_EQ(Get("articles.article.code"), CodeA + ";" + CodeB + ";" + CodeTwice + ";" + CodeTwice);
  EXPECT_NE(SavedArticle(CodeA).find("<prix_vente>2,50</prix_vente>"), std::string::npos);
  EXPECT_TRUE(Messages.Errors().empty());
}

// Each rule that fails reports at its own level with the offending value, and
// the value is stored all the same.
TEST_F(ArticlesEditingTest, FailedValueChecksReportAndStillStoreWhatWasReceived) {
  struct Case {
    std::string request;
    std::string field;   // read back after the update
    std::string stored;  // what it holds
    std::string report;  // "" when every check passes
    // True for prices, coefficient and weight, which are reported as errors; false for code,
    // designation and barcode, which give warnings. Not read when report is empty.
    bool error;
  };
  const std::string ok = ";DESIGNATION OK;1,00;2,00;2;1;123";
  // Shows that the minimum length is counted in bytes: ABCDE, five bytes, is reported, while this
  // word passes with six. The literal is split because the C of CRAN is a hexadecimal digit and
  // would otherwise be read as part of the escape before it.
  const std::string accented5 =
      "\xC3\x89"
      "CRAN";  // five letters, six bytes
  // The cases sit on both sides of each limit: a designation passes at 6 and 53 bytes and is
  // reported at 5 and 54, a barcode passes at 60 and is reported at 61. An empty weight is
  // accepted, unlike one that is not a number. Cases on CodeNew share one article: the first
  // creates it and the later ones overwrite it.
  const std::vector<Case> cases{
      {"ABC" + ok, "designation", "DESIGNATION OK",
       "Vorelan_Server.UpdateArticle : code CIP non conforme : ABC", false},
      {CodeNew + ";ABCDE;1;2;2;1;123", "designation", "ABCDE",
       "Vorelan_Server.UpdateArticle : Designation de longueur inad\xC3\xA9quate : ABCDE", false},
      {CodeNew + ";" + std::string(54, 'X') + ";1;2;2;1;123", "designation", std::string(54, 'X'),
       "Vorelan_Server.UpdateArticle : Designation de longueur inad\xC3\xA9quate : " +
           std::string(54, 'X'),
       false},
      {CodeNew + ";" + std::string(53, 'X') + ";1;2;2;1;123", "designation", std::string(53, 'X'),
       "", false},
      {CodeNew + ";" + accented5 + ";1;2;2;1;123", "designation", accented5, "", false},
      {CodeNew + ";DESIGNATION OK;abc;2;2;1;123", "prix_achat", "abc",
       "Vorelan_Server.UpdateArticle : mauvais prix d'achat : abc", true},
      {CodeNew + ";DESIGNATION OK;1;douze;2;1;123", "prix_vente", "douze",
       "Vorelan_Server.UpdateArticle : mauvais prix de vente : douze", true},
      {CodeNew + ";DESIGNATION OK;1;2;x2;1;123", "coeff", "x2",
       "Vorelan_Server.UpdateArticle : mauvais coefficient : x2", true},
      {CodeNew + ";DESIGNATION OK;1;2;2;lourd;123", "poids", "lourd",
       "Vorelan_Server.UpdateArticle : mauvais poids : lourd", true},
      {CodeNew + ";DESIGNATION OK;1;2;2;;123", "poids", "", "", false},
      {CodeNew + ";DESIGNATION OK;1;2;2;1;" + std::string(61, '7'), "code_barre",
       std::string(61, '7'),
       "Vorelan_Server.UpdateArticle : Longueur de Code Barre inad\xC3\xA9quate : " +
           std::string(61, '7'),
       false},
      {CodeNew + ";DESIGNATION OK;1;2;2;1;" + std::string(60, '7'), "code_barre",
       std::string(60, '7'), "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    // The comparisons below expect exactly one report or none, so what an earlier case left behind
    // would make them fail.
    Messages.Clear();
    EXPECT_EQ(Form->UpdateArticle(c.request), "ok");
    // Fields are numbered from 1, so this is the code: ABC in the first case, CodeNew in the
    // others.
    const std::string code = SM->GetField(c.request, 1, ';');
    EXPECT_EQ(Get(Entete(code) + "." + c.field), c.stored);
    if (c.report.empty()) {
      EXPECT_EQ(Messages.Trace().Count(), 0) << Messages.Trace().Text();
      EXPECT_TRUE(Messages.Errors().empty());
    } else if (c.error) {
      EXPECT_EQ(Messages.Errors(), std::vector<std::string>{c.report});
      EXPECT_EQ(TraceFile(), "\r\n----------ERROR----------\r\n" + c.report + "\r\n");
    } else {
      EXPECT_TRUE(Messages.Errors().empty());
      EXPECT_EQ(TraceFile(), "---Warning---\r\n" + c.report + "\r\n");
    }
  }
}

TEST_F(ArticlesEditingTest, WrongFieldCountIsReportedAndTheFieldsThereAreAreStored) {
  // Six fields: no barcode, so "-" is stored.
  EXPECT_EQ(Form->UpdateArticle(CodeNew + ";SIX CHAMPS SEULEMENT;1;2;2;1"), "ok");
  // The count error is the only one: the six fields present still go through their checks and
  // pass, and the reply stays "ok".
  EXPECT_EQ(Messages.Errors(),
            std::vector<std::string>{"TArticles_Form.UpdateArticle : il faut 7 champs"});
  EXPECT_EQ(Get(Entete(CodeNew) + ".code_barre"), "-");

  // A ";" inside the designation makes eight fields: what follows shifts by one.
  Messages.Clear();
  // LYOC lands in the purchase price, 2 in the sale price (stored as 2,00), 3 in the coefficient,
  // 1,5 in the weight and 1 in the barcode. The eighth field, 99, is dropped.
  EXPECT_EQ(Form->UpdateArticle(CodeB + ";SPASFON;LYOC;2;3;1,5;1;99"), "ok");
  // Stops the test before front() is called on an empty vector. Only the first error is compared,
  // because LYOC also fails the price check; the count error must come before it.
  ASSERT_FALSE(Messages.Errors().empty());
  EXPECT_EQ(Messages.Errors().front(), "TArticles_Form.UpdateArticle : il faut 7 champs");
  EXPECT_EQ(Form->BuildArticleInfo(CodeB), CodeB + ";SPASFON;LYOC;2,00;3;1,5;1");
}

// Refused: answered "", the reply to a request the server cannot carry out.
TEST_F(ArticlesEditingTest, AnEmptyCodeIsReportedAndWritesNothing) {
  AddClient(Form->Catalogue().GrilleArticlesUpdates, "10.0.0.7");
  Form->Catalogue().Store().Save();
  const std::string before = SavedCatalogue();
  const std::string articles = Get("articles.article.designation");
  // Counted as well because a column read skips articles that lack the element, so an added
  // article without a designation would not show in the text above.
  const size_t count = Form->Catalogue().Store().Count("articles.article");
  // The second request is valid apart from its code, which proves that the empty code alone is
  // enough for the refusal.
  for (const std::string request : {";X;1;2;2;;", ";DESIGNATION OK;1,00;2,00;2;1;123", ";"}) {
    SCOPED_TRACE(request);
    Messages.Clear();
    // A malformed code such as ABC only draws a warning and is stored with the reply "ok"; an
    // empty one stops the update.
    EXPECT_EQ(Form->UpdateArticle(request), "");
    const std::vector<std::string> warnings = Messages.Warnings();
    ASSERT_FALSE(warnings.empty());
    // With no value to show, the report ends at the colon, without the space that precedes a value
    // elsewhere.
    EXPECT_EQ(warnings.front(), "Vorelan_Server.UpdateArticle : code CIP non conforme :");
    EXPECT_EQ(Get("articles.article.designation"), articles);
    EXPECT_EQ(Form->Catalogue().Store().Count("articles.article"), count);
    EXPECT_EQ(SavedCatalogue(), before);
    EXPECT_TRUE(Form->Catalogue().GrilleArticlesUpdates.Pending("10.0.0.7").empty());
  }
}

TEST_F(ArticlesEditingTest, ValuesAndCodesWithPathCharactersAreStoredLiterally) {
  // In a store path "." separates the elements and "=" introduces the value, so without escaping
  // this code would address another place or cut the path short.
  const std::string oddCode = "34.00-1=2\\";
  const std::string designation = "VIT. C-500=X \\ 1G.";
  EXPECT_EQ(Form->UpdateArticle(oddCode + ";" + designation + ";1;2;2;1;12-34"), "ok");
  EXPECT_EQ(Form->BuildArticleInfo(oddCode), oddCode + ";" + designation + ";1,00;2,00;2;1;12-34");
  // The other articles are untouched and no article lost its place.
  EXPECT_EQ(
      Get("articles.article.designation"),
      "DOLIPRANE 500MG CPR 16;SPASFON LYOC 80MG;PREMIER DOUBLON;SECOND DOUBLON;" + designation);
  // The file holds a single backslash, as received: escaping serves the path only and must not
  // reach the saved value.
  EXPECT_NE(SavedCatalogue().find("<article code=\"34.00-1=2\\\">"), std::string::npos);
}

TEST_F(ArticlesEditingTest, InfoArticleAnswersSevenFieldsWhateverTheCatalogueHolds) {
  struct Case {
    std::string code;
    std::string reply;
  };
  // The reply joins one read per column, and a read that finds nothing gives an empty field. For
  // CodeTwice the code and the designation each return two values, so with five empty columns the
  // reply has nine fields. An unknown or empty code gives seven empty fields, hence six
  // separators.
  for (const Case& c : std::vector<Case>{
           {CodeA, CodeA + ";DOLIPRANE 500MG CPR 16;1,20;2,18;1,8;0,05;-"},
           {CodeB, CodeB + ";SPASFON LYOC 80MG;2,00;3,50;1,75;;"},  // missing elements
           {CodeTwice, CodeTwice + ";" + CodeTwice + ";PREMIER DOUBLON;SECOND DOUBLON;;;;;"},
           {CodeNew, ";;;;;;"},
           {"", ";;;;;;"},
       }) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(Form->BuildArticleInfo(c.code), c.reply);
  }
  EXPECT_TRUE(Messages.Errors().empty());
}

TEST_F(ArticlesEditingTest, DeleteRemovesOneArticleAtATimeAndReachesTheFileAtTheNextCheckpoint) {
  AddClient(Form->Catalogue().GrilleArticlesUpdates, "10.0.0.5");
  const std::string before = SavedCatalogue();
  // Reads the disk as it stands, whereas SavedCatalogue already shows the deletions; the two
  // checks at the end rely on that difference.
  const auto file = [] { return ReadWholeFile("Data/Articles.xml"); };

  // The first match in document order goes, so PREMIER DOUBLON is removed and SECOND DOUBLON then
  // answers for the code.
  EXPECT_EQ(Form->DeleteArticle(CodeTwice), "ok");
  EXPECT_EQ(Get(Entete(CodeTwice) + ".designation"), "SECOND DOUBLON");
  EXPECT_EQ(Form->DeleteArticle(CodeTwice), "ok");
  EXPECT_EQ(Get(Entete(CodeTwice) + ".designation"), "");
  // Absent now: nothing more happens.
  EXPECT_EQ(Form->DeleteArticle(CodeTwice), "ok");
  EXPECT_EQ(Form->DeleteArticle(CodeNew), "ok");
  // Four calls, two entries: deleting an absent article replies "ok" but tells the clients
  // nothing.
  EXPECT_EQ(Form->Catalogue().GrilleArticlesUpdates.Pending("10.0.0.5"),
            (std::vector<std::string>{CodeTwice + ";del", CodeTwice + ";del"}));
  EXPECT_EQ(Get("articles.article.code"), CodeA + ";" + CodeB);
  EXPECT_TRUE(Messages.Errors().empty());

  // Durable in the log, not yet in the file: the minute's timer leaves it
  // to a checkpoint, which writes it.
  Form->EndOfChange();
  Harness.RunDisk();
  Form->Timer2Timer();
  EXPECT_EQ(file(), before);
  EXPECT_EQ(SavedCatalogue().find("DOUBLON"), std::string::npos);
}

TEST_F(ArticlesEditingTest, DeleteWithAnEmptyCodeIsReportedAndRemovesNothing) {
  // An empty code names no article, not even one stored with an empty code
  // (edited in by hand: no command makes one).
  Form->Catalogue().Store().Put(Entete("") + ".designation=SANS CODE DU TOUT");
  Messages.Clear();
  AddClient(Form->Catalogue().GrilleArticlesUpdates, "10.0.0.5");
  // The reply is "ok" even though nothing is deleted, unlike an update with an empty code, which
  // answers "".
  EXPECT_EQ(Form->DeleteArticle(""), "ok");
  EXPECT_EQ(Messages.Errors(),
            std::vector<std::string>{"TArticles_Form.DeleteArticle: bad code :"});
  EXPECT_EQ(TraceFile(),
            "\r\n----------ERROR----------\r\nTArticles_Form.DeleteArticle: bad code :\r\n");
  EXPECT_TRUE(Form->Catalogue().GrilleArticlesUpdates.Pending("10.0.0.5").empty());
  EXPECT_EQ(
      Get("articles.article.designation"),
      "DOLIPRANE 500MG CPR 16;SPASFON LYOC 80MG;PREMIER DOUBLON;SECOND DOUBLON;SANS CODE DU TOUT");
}

TEST_F(ArticlesEditingTest, RechercheArticleAnswersItsMessage) {
  // The text comes back unchanged, separators included, even for DOLI, which begins a designation
  // in the catalogue.
  for (const std::string message : {"", "DOLI", "a;b;c"}) {
    EXPECT_EQ(Form->RechercheArticle(message), message);
  }
}

// Through the dispatcher: the request log shows the request and the reply.
TEST_F(ArticlesEditingTest, RequestLogShowsTheUpdateAndItsReply) {
  Form->Button2Click();
  // The final ";" supplies an empty seventh field, so there is no count error and the barcode
  // becomes "-".
  const std::string message = CodeNew + ";EFFERALGAN 1G CPR;1;2;2;1;";
  EXPECT_EQ(OnReceiveArticles("UPDATEARTICLE", message, "10.0.0.5"), "ok");
  EXPECT_EQ(OnReceiveArticles("INFOARTICLE", CodeNew, "10.0.0.5"),
            CodeNew + ";EFFERALGAN 1G CPR;1,00;2,00;2;1;-");
  // One stamp is compared with the lines of both requests, so the form's clock must not move
  // during the test.
  const std::string stamp = Form->Clock().NowStamp();
  // Two lines per request, the request and then its reply. The assertion ends the test here if
  // lines are missing, before they are read by index.
  ASSERT_EQ(Form->Controls().Articles_Memo.Count(), 4);
  EXPECT_EQ(Form->Controls().Articles_Memo.Line(0),
            "-- " + stamp + " -- ID UPDATEARTICLE MSG " + message);
  EXPECT_EQ(Form->Controls().Articles_Memo.Line(1), "-- " + stamp + " -- Reponse : ok");
  EXPECT_EQ(Form->Controls().Articles_Memo.Line(3),
            "-- " + stamp + " -- Reponse : " + CodeNew + ";EFFERALGAN 1G CPR;1,00;2,00;2;1;-");
}

}  // namespace
}  // namespace vorelan::testing
