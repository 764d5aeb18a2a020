// The maintenance buttons through the main window's handlers: the catalogue
// check with its physical analysis, each repair with its message and the
// value written, the listing, and a code no article carries as attribute.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tests/app/server/article_form_fixture.h"

namespace vorelan::testing {
namespace {

using TFields = std::vector<std::pair<std::string, std::string>>;

// One article in the saved layout. Fields given override the sound defaults
// (by name); a value "<none>" leaves the element out; "stats" "<none>" leaves
// the whole stats block out.
std::string SavedArticleText(const std::string& Code, const TFields& Overrides,
                             bool CodeLineFirst = true) {
  TFields fields = {{"designation", "PARFAIT"},
                    {"prix_achat", "10,00"},
                    {"prix_vente", "15,00"},
                    {"coeff", "1,5"},
                    {"poids", "12"},
                    {"code_barre", "3400000000001"},
                    {"stats", ""}};
  for (const auto& [name, value] : Overrides) {
    for (auto& field : fields) {
      if (field.first == name) field.second = value;
    }
  }
  std::string text = "    <article code=\"" + Code + "\">\r\n";
  const std::string codeLine = "      <code>" + Code + "</code>\r\n";
  if (CodeLineFirst) text += codeLine;
  for (const auto& [name, value] : fields) {
    if (value == "<none>") continue;
    if (name == "stats") {
      text += "      <stats>\r\n";
      for (const char* counter : {"nb_fact", "depuis_un_an", "depuis_six_mois", "depuis_un_mois"}) {
        text += std::string("        <") + counter + ">0</" + counter + ">\r\n";
      }
      text += "      </stats>\r\n";
    } else {
      text += "      <" + name + ">" + value + "</" + name + ">\r\n";
    }
  }
  if (!CodeLineFirst) text += codeLine;
  return text + "    </article>\r\n";
}

class ArticlesMaintenanceTest : public ArticleFormTest {
 protected:
  void SetUp() override {
    Start("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<catalogue>\r\n  <articles>\r\n" +
          SavedArticleText("INCOMPLET", {}, false) +  // its start tag is line 3
          SavedArticleText("GOOD", {}) + SavedArticleText("BARRE", {{"code_barre", ""}}) +
          SavedArticleText("POIDS", {{"poids", "12,7"}}) +
          SavedArticleText("LOURD", {{"poids", "25000"}}) +
          SavedArticleText("SANSPOIDS", {{"poids", "<none>"}}) +
          SavedArticleText("COEFF", {{"coeff", "1,456"}}) +
          SavedArticleText("ARRONDI",
                           {{"prix_achat", "3,00"}, {"prix_vente", "10,00"}, {"coeff", "3,33"}}) +
          SavedArticleText("CHEAP",
                           {{"prix_achat", "0,10"}, {"prix_vente", "0,50"}, {"coeff", "5,00"}}) +
          SavedArticleText("PRIX", {{"prix_achat", "20,00"}, {"coeff", "0,75"}}) +
          SavedArticleText("ESPACE", {{"designation", "DEUX  MOTS "}}) +
          SavedArticleText("BORDS", {{"designation", " BORDS "}}) +
          SavedArticleText("SANSSTATS", {{"stats", "<none>"}}) +
          // The code leaf names a code no article carries as attribute.
          "    <article code=\"ATTR\">\r\n      <code>AUTRE</code>\r\n    </article>\r\n"
          "  </articles>\r\n</catalogue>\r\n");
  }
  std::string Field(const std::string& Code, const std::string& Name) {
    return Get(Entete(Code) + "." + Name);
  }
  std::vector<std::string> Log() const {
    std::vector<std::string> lines;
    const TMemo& memo = Form->Controls().Articles_Memo;
    for (int i = 0; i < memo.Count(); ++i) lines.push_back(memo.Line(i));
    return lines;
  }
};

TEST_F(ArticlesMaintenanceTest, CheckReportsEachFaultCorrectsWhatItCanAndSaves) {
  Form->Button2Click();
  Form->Controls().CheckBaseAndCorrige_Button.Click();

  const std::vector<std::string> expected = {
      "ANALYSE BASE ARTICLES.XML",
      "Article incomplet ligne 3     <article code=\"INCOMPLET\">",
      "BARRE Code Barre ne doit pas etre vide",
      "POIDS Poids incorrect --12,7",
      "LOURD Poids doit etre compris entre 0 et 20000",
      "SANSPOIDS Poids incorrect --",
      "COEFF Coeff incorrect 1,456",
      "COEFF Coeff 1,456 devrait etre 1,50",
      "ARRONDI Coeff 3,33 devrait etre compris entre 1 et 3",
      "CHEAP Coeff 5,00 devrait etre compris entre 1 et 3",
      "PRIX Prix d'achat 20,00 supérieur ou égal au prix de vente 15,00",
      "PRIX Coeff 0,75 devrait etre compris entre 1 et 3",
      "ESPACE Designation incorrecte DEUX  MOTS ",
      "SANSSTATS Stats.nb_fact ne doit pas etre vide",
      "SANSSTATS Stats.depuis_un_an ne doit pas etre vide",
      "SANSSTATS Stats.depuis_six_mois ne doit pas etre vide",
      "SANSSTATS Stats.depuis_un_mois ne doit pas etre vide",
      "AUTRE Erreur de consistence Code Article",
      "AUTRE Designation incorrecte ",
      "AUTRE Prix d'achat incorrect ",
      "AUTRE Prix de vente incorrect ",
      "AUTRE Coeff incorrect ",
      "AUTRE Poids incorrect --",
      "AUTRE Code Barre ne doit pas etre vide",
      "AUTRE Stats.nb_fact ne doit pas etre vide",
      "AUTRE Stats.depuis_un_an ne doit pas etre vide",
      "AUTRE Stats.depuis_six_mois ne doit pas etre vide",
      "AUTRE Stats.depuis_un_mois ne doit pas etre vide",
  };
  EXPECT_EQ(Log(), expected);
  EXPECT_EQ(Messages.Trace().Count(), 1);
  EXPECT_EQ(Messages.Trace().Line(0), "Analyse physique du fichier");
  // The bar went through the 14 articles and is empty again once the run is over.
  EXPECT_EQ(Form->Controls().ProgressBar1.Max(), 14);
  EXPECT_EQ(Form->Controls().ProgressBar1.Position(), 0);
  EXPECT_TRUE(Messages.Errors().empty());

  struct Repair {
    std::string code, field, value;
  };
  for (const Repair& r :
       {Repair{"BARRE", "code_barre", "-"}, Repair{"POIDS", "poids", "12"},
        Repair{"LOURD", "poids", "25000"}, Repair{"SANSPOIDS", "poids", "0"},
        Repair{"COEFF", "coeff", "1,50"}, Repair{"CHEAP", "coeff", "5,00"},
        Repair{"PRIX", "prix_achat", "20,00"}, Repair{"ESPACE", "designation", "DEUX MOTS"},
        Repair{"BORDS", "designation", " BORDS "},
        Repair{"SANSSTATS", "stats.depuis_un_mois", "0"}}) {
    EXPECT_EQ(Field(r.code, r.field), r.value) << r.code << " " << r.field;
  }
  // The check never creates an article, not even for a code that no article
  // carries as attribute.
  EXPECT_EQ(
      Get("articles.article.code"),
      "INCOMPLET;GOOD;BARRE;POIDS;LOURD;SANSPOIDS;COEFF;ARRONDI;CHEAP;PRIX;ESPACE;BORDS;SANSSTATS;"
      "AUTRE");
  EXPECT_EQ(Field("AUTRE", "designation"), "");
  EXPECT_EQ(Field("ATTR", "stats.nb_fact"), "");

  // Saved at the end, the stats block added in the layout.
  EXPECT_NE(SavedArticle("SANSSTATS")
                .find("      <code_barre>3400000000001</code_barre>\r\n"
                      "      <stats>\r\n        <nb_fact>0</nb_fact>\r\n"),
            std::string::npos)
      << SavedArticle("SANSSTATS");
  EXPECT_NE(SavedArticle("ESPACE").find("<designation>DEUX MOTS</designation>"), std::string::npos);

  // A second run finds only what is not corrected.
  Form->Button2Click();
  Form->CheckBaseAndCorrige_ButtonClick();
  const std::vector<std::string> log = Log();
  const std::vector<std::string> again(log.begin(), log.begin() + std::min<size_t>(log.size(), 9));
  EXPECT_EQ(again, (std::vector<std::string>{
                       "ANALYSE BASE ARTICLES.XML",
                       "Article incomplet ligne 3     <article code=\"INCOMPLET\">",
                       "LOURD Poids doit etre compris entre 0 et 20000",
                       "ARRONDI Coeff 3,33 devrait etre compris entre 1 et 3",
                       "CHEAP Coeff 5,00 devrait etre compris entre 1 et 3",
                       "PRIX Prix d'achat 20,00 supérieur ou égal au prix de vente 15,00",
                       "PRIX Coeff 0,75 devrait etre compris entre 1 et 3",
                       "AUTRE Erreur de consistence Code Article",
                       "AUTRE Designation incorrecte ",
                   }));
}

// The coefficient passes written either way, and an article that lacks its
// `code` leaf but exists by its attribute still gets its corrections.
class CheckCoefficientAndPresenceTest : public ArticlesMaintenanceTest {
 protected:
  void SetUp() override {
    std::string noCodeLine = SavedArticleText("SANSCODE", {{"designation", "DEUX  MOTS"}});
    noCodeLine.erase(noCodeLine.find("      <code>"),
                     std::string("      <code>SANSCODE</code>\r\n").size());
    const TFields cheap = {{"prix_achat", "3,00"}, {"prix_vente", "4,00"}};
    auto with = [](TFields fields, const std::string& coeff) {
      fields.push_back({"coeff", coeff});
      return fields;
    };
    Start("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<catalogue>\r\n  <articles>\r\n" +
          SavedArticleText("C150", {{"coeff", "1,50"}}) +
          SavedArticleText("C15", {{"coeff", "1,5"}}) +
          SavedArticleText("C14", {{"coeff", "1,4"}}) +
          SavedArticleText("C1333", with(cheap, "1,333")) +
          SavedArticleText("C120", with(cheap, "1,20")) +
          SavedArticleText("C200", {{"prix_vente", "20,00"}, {"coeff", "2,00"}}) +
          SavedArticleText("C500",
                           {{"prix_achat", "1,00"}, {"prix_vente", "5,00"}, {"coeff", "2,00"}}) +
          noCodeLine +  // its start tag is line 108
          "    <article code=\"PORTEUR\">\r\n      <code>SANSCODE</code>\r\n    </article>\r\n"
          "  </articles>\r\n</catalogue>\r\n");
  }
};

TEST_F(CheckCoefficientAndPresenceTest, CoefficientsAndAnArticleWithoutItsCodeLeaf) {
  Form->Button2Click();
  Form->CheckBaseAndCorrige_ButtonClick();
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       "ANALYSE BASE ARTICLES.XML",
                       "Article incomplet ligne 108     <article code=\"SANSCODE\">",
                       "C14 Coeff 1,4 devrait etre 1,50",
                       "C1333 Coeff incorrect 1,333",
                       "C1333 Coeff 1,333 devrait etre 1,33",
                       "C120 Coeff 1,20 devrait etre 1,33",
                       "C500 Coeff 2,00 devrait etre 5,00",
                       "C500 Coeff 5,00 devrait etre compris entre 1 et 3",
                       "SANSCODE Erreur de consistence Code Article",
                       "SANSCODE Designation incorrecte DEUX  MOTS",
                   }));
  const std::pair<std::string, std::string> coefficients[] = {
      {"C150", "1,50"}, {"C15", "1,5"},   {"C14", "1,50"}, {"C1333", "1,33"},
      {"C120", "1,33"}, {"C200", "2,00"}, {"C500", "5,00"}};
  for (const auto& [code, coeff] : coefficients) EXPECT_EQ(Field(code, "coeff"), coeff) << code;
  EXPECT_EQ(Field("SANSCODE", "designation"), "DEUX MOTS");
  EXPECT_EQ(Field("SANSCODE", "code"), "");  // corrected, never given a code leaf
  EXPECT_EQ(Get("articles.article-code=PORTEUR.designation"), "");

  // A second run reports only what the check does not correct.
  Form->Button2Click();
  Form->CheckBaseAndCorrige_ButtonClick();
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       "ANALYSE BASE ARTICLES.XML",
                       "Article incomplet ligne 108     <article code=\"SANSCODE\">",
                       "C500 Coeff 5,00 devrait etre compris entre 1 et 3",
                       "SANSCODE Erreur de consistence Code Article",
                   }));
}

TEST_F(ArticlesMaintenanceTest, ListingWritesCodeDesignationAndSalePriceOfEveryArticle) {
  Form->Controls().Button3.Click();
  const TMemo& listing = Form->Controls().Memo1;
  ASSERT_EQ(listing.Count(), 14);
  EXPECT_EQ(listing.Line(0), "INCOMPLET;PARFAIT;15,00");
  EXPECT_EQ(listing.Line(10), "ESPACE;DEUX  MOTS ;15,00");
  EXPECT_EQ(listing.Line(13), "AUTRE;;");
  EXPECT_EQ(Messages.Trace().Line(0), "INCOMPLET;PARFAIT;15,00");
  EXPECT_EQ(Form->Controls().ProgressBar1.Max(), 14);
}

}  // namespace
}  // namespace vorelan::testing
