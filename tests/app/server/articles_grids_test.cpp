// The five grids, the general line cache and the per-client update replies,
// through the main window on small catalogues.
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/app/server/article_form_fixture.h"
#include "tests/support/catalogue_generator.h"

namespace vorelan::testing {
namespace {

using std::nullopt;
using TOpt = std::optional<std::string>;

// One article; a field left out has no element at all.
std::string Article(const std::string& Code, TOpt Designation, TOpt PrixAchat, TOpt PrixVente,
                    TOpt CodeBarre = "-", TOpt DepuisUnAn = "0") {
  std::string inner;
  auto leaf = [&](const char* name, const TOpt& value) {
    if (value) inner += std::string("<") + name + ">" + *value + "</" + name + ">";
  };
  leaf("designation", Designation);
  leaf("prix_achat", PrixAchat);
  leaf("prix_vente", PrixVente);
  leaf("code_barre", CodeBarre);
  if (DepuisUnAn) inner += "<stats><depuis_un_an>" + *DepuisUnAn + "</depuis_un_an></stats>";
  return ArticleText(Code, inner);
}

// The five grids by their request keywords.
const char* const kGrids[] = {"GRILLEARTICLES", "GRILLEARTICLESTELSUN", "GRILLEARTICLESORVINE",
                              "GRILLEARTICLESSITE", "GRILLEARTICLESPOUREXTRACTEUR"};

const std::string kCountError = "pb de décompte de champs. Grille corrompue. Tailles : ";

class ArticleGridsTest : public ArticleFormTest {
 protected:
  // Appends an entry to every registered client, as the editing commands do.
  static void Record(TGrilleUpdatesList& Lists, const std::string& Entry) { Lists.Append(Entry); }
  static std::vector<std::string> Addresses(const TGrilleUpdatesList& Lists) {
    return Lists.Addresses();
  }
};

TEST_F(ArticleGridsTest, EmptyCatalogueAnswersTheEmptyTextForEveryGrid) {
  Start(CatalogueText({}));
  for (const char* grid : kGrids) EXPECT_EQ(Handle(grid), "") << grid;
  EXPECT_TRUE(Messages.Errors().empty());
}

TEST_F(ArticleGridsTest, EveryGridHasItsFieldsPerRowInDocumentOrder) {
  Start(CatalogueText({Article("3400930000001", "DOLIPRANE 500MG CPR 16", "1,20", "2,18",
                               "3400930000001-123", "14"),
                       Article("3400930000002", "EFFERALGAN 1G CPR 8", "1,50", "2,90", "-", "3")}));
  const std::vector<std::string> expected = {
      "3400930000001;DOLIPRANE 500MG CPR 16;1,20;2,18;"
      "3400930000002;EFFERALGAN 1G CPR 8;1,50;2,90",
      "3400930000001;DOLIPRANE 500MG CPR 16;3400930000001-123;"
      "3400930000002;EFFERALGAN 1G CPR 8;-",
      "3400930000001;14;2,18;3400930000002;3;2,90",
      "3400930000001;DOLIPRANE 500MG CPR 16;2,18;3400930000002;EFFERALGAN 1G CPR 8;2,90",
      "3400930000001;1,20;DOLIPRANE 500MG CPR 16;3400930000002;1,50;EFFERALGAN 1G CPR 8",
  };
  for (size_t i = 0; i < std::size(kGrids); ++i) {
    EXPECT_EQ(Handle(kGrids[i]), expected[i]) << kGrids[i];
  }
  EXPECT_EQ(Form->Catalogue().GrilleArticles,
            (std::vector<std::string>{"3400930000001;DOLIPRANE 500MG CPR 16;1,20;2,18",
                                      "3400930000002;EFFERALGAN 1G CPR 8;1,50;2,90"}));
  EXPECT_TRUE(Messages.Errors().empty());
}

// An article without a designation element, or with an empty price, keeps
// its own row with empty values: the following articles keep their prices.
// The count difference of the missing elements is still reported, with the
// column reads' counts, in which the empty price, a value, counts.
TEST_F(ArticleGridsTest, AnArticleLackingAFieldNeverShiftsTheOthersValues) {
  Start(CatalogueText({Article("A1", "ALPHA PRODUIT", "1,00", "2,00", "111", "5"),
                       Article("B2", nullopt, "3,00", "", nullopt, nullopt),
                       Article("C3", "GAMMA PRODUIT", "5,00", "6,00", "333", "7")}));
  struct TCase {
    size_t Grid;
    std::string Reply;
    std::string Error;
  };
  const std::vector<TCase> cases = {
      {0, "A1;ALPHA PRODUIT;1,00;2,00;B2;;3,00;;C3;GAMMA PRODUIT;5,00;6,00",
       "Vorelan_Server.FirstLoadGrilleArticles:" + kCountError + " 3 2 3 3"},
      {1, "A1;ALPHA PRODUIT;111;B2;;;C3;GAMMA PRODUIT;333",
       "Vorelan_Server.BuildGrilleArticlesPourProd:" + kCountError + " 3 2 2"},
      {2, "A1;5;2,00;B2;;;C3;7;6,00",
       "Vorelan_Server.BuildGrilleArticlesPourOrvine:" + kCountError + " 3 2 3"},
      {3, "A1;ALPHA PRODUIT;2,00;B2;;;C3;GAMMA PRODUIT;6,00",
       "Vorelan_Server.BuildGrilleArticlesPourSite : " + kCountError + " 3 2 3"},
      {4, "A1;1,00;ALPHA PRODUIT;B2;3,00;;C3;5,00;GAMMA PRODUIT",
       "Vorelan_Server.FirstLoadGrilleArticles:" + kCountError + " 3 2 3 3"},
  };
  for (const TCase& c : cases) {
    Messages.Clear();
    EXPECT_EQ(Handle(kGrids[c.Grid]), c.Reply) << kGrids[c.Grid];
    EXPECT_EQ(Messages.Errors(), std::vector<std::string>{c.Error}) << kGrids[c.Grid];
    EXPECT_NE(TraceFile().find("----------ERROR----------\r\n" + c.Error + "\r\n"),
              std::string::npos)
        << TraceFile();
  }
}

TEST_F(ArticleGridsTest, DesignationsAreCutAfter53BytesExceptOnTheSite) {
  const std::string d53(53, 'D');
  const std::string d54 = std::string(53, 'E') + "F";
  // "é" is two bytes, at bytes 53 and 54: the cut moves back before it.
  const std::string accented = std::string(52, 'G') + "\xC3\xA9" + "H";
  Start(CatalogueText({Article("A", d53, "1,00", "2,00"), Article("B", d54, "1,00", "2,00"),
                       Article("C", accented, "1,00", "2,00")}));
  EXPECT_EQ(Form->BuildGrilleArticles("10.0.0.1"), "A;" + d53 + ";1,00;2,00;B;" +
                                                       std::string(53, 'E') + "..;1,00;2,00;C;" +
                                                       std::string(52, 'G') + "..;1,00;2,00");
  EXPECT_EQ(
      Form->BuildGrilleArticlesPourProd("10.0.0.1"),
      "A;" + d53 + ";-;B;" + std::string(53, 'E') + "..;-;C;" + std::string(52, 'G') + "..;-");
  EXPECT_EQ(Form->BuildGrilleArticlesPourSite("10.0.0.1"),
            "A;" + d53 + ";2,00;B;" + d54 + ";2,00;C;" + accented + ";2,00");
  EXPECT_TRUE(Messages.Errors().empty());
}

// A ";" stored inside a value would make every client read one field too
// many from there on: it is sent as ",", and the column reads' count
// difference is still reported.
TEST_F(ArticleGridsTest, ASemicolonInsideAValueCannotShiftTheRows) {
  Start(CatalogueText(
      {Article("A", "CREME;50ML", "1,00", "2,00"), Article("B", "BAUME", "3,00", "4,00")}));
  EXPECT_EQ(Form->BuildGrilleArticlesPourSite("x"), "A;CREME,50ML;2,00;B;BAUME;4,00");
  EXPECT_EQ(Messages.Errors(),
            std::vector<std::string>{"Vorelan_Server.BuildGrilleArticlesPourSite : " + kCountError +
                                     " 2 3 2"});
}

TEST_F(ArticleGridsTest, RequestLogShowsStartAndEndLinesAndTheBarCountsTheArticles) {
  Start(CatalogueText({Article("A", "ALPHA PRODUIT", "1,00", "2,00"),
                       Article("B", "BETA PRODUIT", "3,00", "4,00")}));
  TMemo& log = Form->Controls().Articles_Memo;
  const std::string stamp = Form->Clock().NowStamp();
  struct TCase {
    const char* Keyword;
    std::vector<std::string> Lines;  // between the request line and the reply line
  };
  const std::vector<TCase> cases = {
      {"GRILLEARTICLES", {"Chargement Grille Articles", "-------------------"}},
      {"GRILLEARTICLESTELSUN", {"Chargement Grille Articles pour la Prod", "-------------------"}},
      {"GRILLEARTICLESORVINE", {"Chargement Grille Articles pour Orvine", "-------------------"}},
      {"GRILLEARTICLESSITE",
       {"-------------------", "Chargement Grille Articles pour Site", "-------------------"}},
      {"GRILLEARTICLESPOUREXTRACTEUR", {"Chargement Grille Articles", "-------------------"}},
  };
  for (const TCase& c : cases) {
    log.Clear();
    Form->Controls().ProgressBar1.SetMax(0);
    const std::string reply = OnReceiveArticles(c.Keyword, "ignored", "10.0.0.9");
    std::vector<std::string> expected = {"-- " + stamp + " -- ID " + c.Keyword + " MSG ignored"};
    expected.insert(expected.end(), c.Lines.begin(), c.Lines.end());
    expected.push_back("-- " + stamp + " -- Reponse : " + reply);
    std::vector<std::string> lines;
    for (int i = 0; i < log.Count(); ++i) lines.push_back(log.Line(i));
    EXPECT_EQ(lines, expected) << c.Keyword;
    EXPECT_EQ(Form->Controls().ProgressBar1.Max(), 2) << c.Keyword;
  }
  EXPECT_TRUE(Messages.Errors().empty());
}

TEST_F(ArticleGridsTest, UpdateRepliesAnswerEachAddressesPendingEntriesOnce) {
  Start(CatalogueText({Article("A", "ALPHA PRODUIT", "1,00", "2,00")}));
  TGrilleUpdatesList& general = Form->Catalogue().GrilleArticlesUpdates;
  // A first update request registers the address and answers nothing.
  EXPECT_EQ(OnReceiveArticles("UPDATEGRILLEARTICLES", "", "10.0.0.1"), "");
  EXPECT_EQ(Addresses(general), std::vector<std::string>{"10.0.0.1"});

  Record(general, "A;ALPHA PRODUIT;1,00;2,00");
  Record(general, "A;ALPHA PRODUIT;1,00;2,50");
  Record(general, "A;del");
  // Oldest first, never merged, and emptied by the answer. Two programs on
  // one machine share the address: the second one receives nothing.
  EXPECT_EQ(OnReceiveArticles("UPDATEGRILLEARTICLES", "", "10.0.0.1"),
            "A;ALPHA PRODUIT;1,00;2,00;A;ALPHA PRODUIT;1,00;2,50;A;del");
  EXPECT_EQ(OnReceiveArticles("UPDATEGRILLEARTICLES", "", "10.0.0.1"), "");

  // A full grid registers a new address and leaves pending entries in place.
  Record(general, "A;ALPHA PRODUIT;1,00;3,00");
  EXPECT_NE(OnReceiveArticles("GRILLEARTICLES", "", "10.0.0.2"), "");
  EXPECT_NE(OnReceiveArticles("GRILLEARTICLES", "", "10.0.0.1"), "");
  Record(general, "A;del");
  EXPECT_EQ(OnReceiveArticles("UPDATEGRILLEARTICLES", "", "10.0.0.1"),
            "A;ALPHA PRODUIT;1,00;3,00;A;del");
  EXPECT_EQ(OnReceiveArticles("UPDATEGRILLEARTICLES", "", "10.0.0.2"), "A;del");
  EXPECT_EQ(Addresses(general), (std::vector<std::string>{"10.0.0.1", "10.0.0.2"}));
  EXPECT_TRUE(Messages.Errors().empty());
}

TEST_F(ArticleGridsTest, GeneralAndProductionClientsRegisterSeparately) {
  Start(CatalogueText({Article("A", "ALPHA PRODUIT", "1,00", "2,00")}));
  TGrilleUpdatesList& general = Form->Catalogue().GrilleArticlesUpdates;
  TGrilleUpdatesList& prod = Form->Catalogue().GrilleArticlesUpdatesPourProd;
  OnReceiveArticles("GRILLEARTICLESTELSUN", "", "10.0.0.7");
  OnReceiveArticles("UPDATEGRILLEARTICLES", "", "10.0.0.8");
  // The other grids register nobody.
  OnReceiveArticles("GRILLEARTICLESORVINE", "", "10.0.0.9");
  OnReceiveArticles("GRILLEARTICLESSITE", "", "10.0.0.9");
  OnReceiveArticles("GRILLEARTICLESPOUREXTRACTEUR", "", "10.0.0.9");
  EXPECT_EQ(Addresses(prod), std::vector<std::string>{"10.0.0.7"});
  EXPECT_EQ(Addresses(general), std::vector<std::string>{"10.0.0.8"});

  Record(general, "A;del");
  Record(prod, "A;111-222");
  EXPECT_EQ(OnReceiveArticles("UPDATEGRILLEARTICLES", "", "10.0.0.7"), "");
  EXPECT_EQ(OnReceiveArticles("UPDATEGRILLEARTICLESTELSUN", "", "10.0.0.8"), "");
  EXPECT_EQ(OnReceiveArticles("UPDATEGRILLEARTICLESTELSUN", "", "10.0.0.7"), "A;111-222");
  EXPECT_EQ(OnReceiveArticles("UPDATEGRILLEARTICLES", "", "10.0.0.8"), "A;del");
  EXPECT_TRUE(Messages.Errors().empty());
}

// A client further behind than the journal keeps is answered the deletions
// it missed, then every article as an update line: the general grid's lines
// carry the whole designation as the article update's own entries do, the
// production grid's the barcode list.
TEST_F(ArticleGridsTest, AClientTooFarBehindIsAnsweredEveryArticleAsUpdateLines) {
  const std::string longName(60, 'D');
  Start(CatalogueText(
      {Article("A", longName, "1,00", "2,00", "111-222"), Article("B", nullopt, "1,50", "2,50")}));
  for (TGrilleUpdatesList* lists : {&Form->Catalogue().GrilleArticlesUpdates,
                                    &Form->Catalogue().GrilleArticlesUpdatesPourProd}) {
    TGrilleUpdatesList::TLimits limits;
    limits.MaxPending = 1;
    lists->SetLimits(limits);
  }
  OnReceiveArticles("GRILLEARTICLES", "", "10.0.0.1");
  OnReceiveArticles("GRILLEARTICLESTELSUN", "", "10.0.0.1");
  OnReceiveArticles("DELETEARTICLE", "Z", "10.0.0.2");  // absent: no change
  OnReceiveArticles("UPDATEARTICLE", "C;GAMMA PRODUIT;1;2;2;1;-", "10.0.0.2");
  OnReceiveArticles("DELETEARTICLE", "C", "10.0.0.2");
  for (int i = 0; i < 2; ++i) Record(Form->Catalogue().GrilleArticlesUpdatesPourProd, "A;111");
  EXPECT_EQ(OnReceiveArticles("UPDATEGRILLEARTICLES", "", "10.0.0.1"),
            "C;del;A;" + longName + ";1,00;2,00;B;;1,50;2,50");
  EXPECT_EQ(OnReceiveArticles("UPDATEGRILLEARTICLESTELSUN", "", "10.0.0.1"), "A;111-222;B;-");
  EXPECT_EQ(OnReceiveArticles("UPDATEGRILLEARTICLES", "", "10.0.0.1"), "");
}

// The editing commands feed the lists: a client sees an update it did not
// make, and a deleted article as its code and "del".
TEST_F(ArticleGridsTest, ArticleUpdatesReachRegisteredClientsOnly) {
  Start(CatalogueText({Article("3400930000001", "DOLIPRANE 500MG CPR 16", "1,20", "2,18")}));
  EXPECT_EQ(OnReceiveArticles("UPDATEGRILLEARTICLES", "", "10.0.0.1"), "");
  OnReceiveArticles("UPDATEARTICLE", "3400930000001;DOLIPRANE 500MG CPR 16;1,2;2,5;1,5;0,1;-",
                    "10.0.0.2");
  OnReceiveArticles("DELETEARTICLE", "3400930000001", "10.0.0.2");
  EXPECT_EQ(OnReceiveArticles("UPDATEGRILLEARTICLES", "", "10.0.0.1"),
            "3400930000001;DOLIPRANE 500MG CPR 16;1,20;2,50;3400930000001;del");
  EXPECT_EQ(OnReceiveArticles("UPDATEGRILLEARTICLES", "", "10.0.0.2"), "");
  EXPECT_EQ(OnReceiveArticles("GRILLEARTICLES", "", "10.0.0.1"), "");
}

}  // namespace
}  // namespace vorelan::testing
