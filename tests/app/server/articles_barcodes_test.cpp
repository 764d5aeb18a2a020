// Barcodes and CIP13 codes through the main window's handlers: the barcode
// list rules, the production grid's update lists, the history file
// ./Data/NewBarCodes.txt and the CIP13 code of an article.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/server/article_form_fixture.h"
#include "tests/support/catalogue_generator.h"
#include "tests/support/faulty_file_system.h"

namespace vorelan::testing {
namespace {

class ArticlesBarcodesTest : public ArticleFormTest {
 protected:
  void SetUp() override {
    CodeDash = ValidCip13("340093000001");
    CodeList = ValidCip13("340093000002");
    CodeBare = ValidCip13("340093000003");
    CodeAbsent = ValidCip13("340093000009");
    // CodeDash has no barcode yet ("-"), CodeList two, CodeBare no
    // code_barre element at all; "PARA01" is not a CIP code.
    Start(
        CatalogueText(
            {ArticleText(CodeDash, "<code_barre>-</code_barre><stats><nb_fact>0</nb_fact></stats>"),
             ArticleText(CodeList,
                         "<code_barre>91234-555</code_barre><cip13>3400000000001</cip13>"),
             ArticleText(CodeBare, ""), ArticleText("PARA01", "<code_barre>-</code_barre>")}),
        "OLD;1\r\nOLD;2\r\n");
  }

  std::string BarCodes(const std::string& Code) { return Get(Entete(Code) + ".code_barre"); }
  // The history file once the changes made are durable: their lines travel
  // in the log, and reach the file once their frame is synced.
  std::string History() {
    Form->EndOfChange();
    Harness.RunDisk();
    return ReadWholeFile("Data/NewBarCodes.txt");
  }

  std::string CodeDash, CodeList, CodeBare, CodeAbsent;
};

TEST_F(ArticlesBarcodesTest, BarcodesJoinTheListWithoutTheEmptyMarkOrDuplicates) {
  AddClient(Form->Catalogue().GrilleArticlesUpdatesPourProd, "10.0.0.7");
  AddClient(Form->Catalogue().GrilleArticlesUpdates, "10.0.0.7");
  struct Case {
    std::string code;
    std::string barcode;
    std::string list;  // the article's list afterwards
  };
  const std::string sixty(60, '8');
  const std::vector<Case> cases{
      {CodeDash, "3401111111111", "3401111111111"},                // "-" is dropped
      {CodeDash, "3402222222222", "3401111111111-3402222222222"},  // appended
      {CodeDash, "3401111111111", "3401111111111-3402222222222"},  // already there
      {CodeList, "123", "91234-555"},  // found inside 91234: nothing added
      {CodeList, "555", "91234-555"},
      {CodeList, "", "91234-555"},  // empty: nothing added
      {CodeList, "777", "91234-555-777"},
      {CodeList, sixty, "91234-555-777-" + sixty},  // 60 bytes is the longest accepted
      {"PARA01", "7", "7"},                         // not a CIP code: warned, still done
  };
  std::vector<std::string> prodEntries;
  std::string history = "OLD;1\r\nOLD;2\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code + ";" + c.barcode);
    EXPECT_EQ(Form->AddBarCode(c.code + ";" + c.barcode), "ok");
    EXPECT_EQ(BarCodes(c.code), c.list);
    EXPECT_NE(SavedArticle(c.code).find("<code_barre>" + c.list + "</code_barre>"),
              std::string::npos);
    prodEntries.push_back(c.code + ";" + c.list);
    history += c.code + ";" + c.barcode + "\r\n";
    EXPECT_EQ(History(), history);
  }
  EXPECT_EQ(Form->Catalogue().GrilleArticlesUpdatesPourProd.Pending("10.0.0.7"), prodEntries);
  EXPECT_TRUE(Form->Catalogue().GrilleArticlesUpdates.Pending("10.0.0.7").empty());
  EXPECT_TRUE(Messages.Errors().empty());
  EXPECT_EQ(TraceFile(),
            "---Warning---\r\nVorelan_Server.AddBarCode : mauvais code CIP : PARA01\r\n");
  // No temporary file is left beside the history or the catalogue.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator("Data")) {
    // The daily backups' and the journal's folders aside.
    files += entry.path().filename() != "Backups" && entry.path().filename() != "Changes";
  }
  // Parametres.ini, Articles.xml, its journal point, Articles.wal, NewBarCodes.txt
  EXPECT_EQ(files, 5);
}

TEST_F(ArticlesBarcodesTest, EmptyBarcodeOnAnArticleWithoutListCreatesAnEmptyOne) {
  EXPECT_EQ(Form->AddBarCode(CodeBare + ";"), "ok");
  EXPECT_NE(SavedArticle(CodeBare).find("      <code_barre></code_barre>\r\n"), std::string::npos);
  EXPECT_EQ(History(), "OLD;1\r\nOLD;2\r\n" + CodeBare + ";\r\n");
  EXPECT_EQ(Form->AddBarCode(CodeBare + ";42"), "ok");
  EXPECT_EQ(BarCodes(CodeBare), "42");
}

TEST_F(ArticlesBarcodesTest, RefusedBarcodeChangesNothing) {
  AddClient(Form->Catalogue().GrilleArticlesUpdatesPourProd, "10.0.0.7");
  struct Case {
    std::string request;
    std::string error;
  };
  const std::string tooLong(61, '8');
  for (const Case& c : std::vector<Case>{
           {CodeDash, "TArticles_Form.AddBarCode: Bad field number"},
           {CodeDash + ";1;2", "TArticles_Form.AddBarCode: Bad field number"},
           {CodeDash + ";" + tooLong,
            "Vorelan_Server.AddBarCode : Longueur de Code Barre inad\xC3\xA9quate : " + tooLong},
           {CodeAbsent + ";123",
            "Vorelan_Server.AddBarCode : erreur, article inexistant : " + CodeAbsent},
           {";123", "Vorelan_Server.AddBarCode : erreur, article inexistant : "},
       }) {
    SCOPED_TRACE(c.request);
    Messages.Clear();
    const std::string catalogue = SavedCatalogue();
    EXPECT_EQ(Form->AddBarCode(c.request), "");
    EXPECT_EQ(Messages.Errors(), std::vector<std::string>{c.error});
    EXPECT_NE(TraceFile().find("----------ERROR----------\r\n" + c.error + "\r\n"),
              std::string::npos);
    EXPECT_EQ(SavedCatalogue(), catalogue);
    EXPECT_EQ(History(), "OLD;1\r\nOLD;2\r\n");
  }
  EXPECT_TRUE(Form->Catalogue().GrilleArticlesUpdatesPourProd.Pending("10.0.0.7").empty());
  EXPECT_EQ(BarCodes(CodeDash), "-");
  // No article was created for the absent code.
  EXPECT_EQ(Get("articles.article.code"), CodeDash + ";" + CodeList + ";" + CodeBare + ";PARA01");
}

TEST_F(ArticlesBarcodesTest, HistoryIsStartedWhenThereWasNone) {
  std::filesystem::remove("Data/NewBarCodes.txt");
  Form->Catalogue().AddedBarCodes.clear();
  EXPECT_EQ(Form->AddBarCode(CodeDash + ";1"), "ok");
  EXPECT_EQ(History(), CodeDash + ";1\r\n");
}

// The barcode and its history line are durable in the log ("ok"); a history
// file that cannot be written stops the checkpoints, which say so and keep
// the changes in the log, until it can.
TEST_F(ArticlesBarcodesTest, UnwritableHistoryStopsTheCheckpointsUntilItCanBeWritten) {
  std::filesystem::remove("Data/NewBarCodes.txt");
  std::filesystem::create_directory("Data/NewBarCodes.txt");  // cannot be replaced by a file
  EXPECT_EQ(Form->AddBarCode(CodeDash + ";1"), "ok");
  EXPECT_EQ(BarCodes(CodeDash), "1");
  EXPECT_FALSE(Form->SaveCatalogue());
  ASSERT_EQ(Messages.Errors().size(), 1u);
  EXPECT_EQ(
      Messages.Errors()[0].rfind("TXMLDBManager.Save : impossible d'enregistrer le catalogue", 0),
      0u);
  EXPECT_NE(Messages.Errors()[0].find("NewBarCodes.txt"), std::string::npos);
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator("Data")) {
    files += entry.path().filename() != "Backups" && entry.path().filename() != "Changes" &&
             entry.path().filename() != "Articles.point";
  }
  EXPECT_EQ(files, 4);  // no temporary left
  std::filesystem::remove("Data/NewBarCodes.txt");
  EXPECT_TRUE(Form->SaveCatalogue());
  EXPECT_EQ(ReadWholeFile("Data/NewBarCodes.txt"), CodeDash + ";1\r\n");
  EXPECT_NE(SavedArticle(CodeDash).find("<code_barre>1</code_barre>"), std::string::npos);
}

TEST_F(ArticlesBarcodesTest, Cip13IsSetOrReplacedWhenThirteenLong) {
  AddClient(Form->Catalogue().GrilleArticlesUpdatesPourProd, "10.0.0.7");
  AddClient(Form->Catalogue().GrilleArticlesUpdates, "10.0.0.7");
  EXPECT_EQ(Form->AddCip13(CodeList + ";3400000000002"), "ok");
  EXPECT_EQ(Get(Entete(CodeList) + ".cip13"), "3400000000002");
  // Only the length is checked.
  EXPECT_EQ(Form->AddCip13(CodeDash + ";ABCDEFGHIJKLM"), "ok");
  EXPECT_EQ(SavedArticle(CodeDash), "    <article code=\"" + CodeDash +
                                        "\">\r\n"
                                        "      <code>" +
                                        CodeDash +
                                        "</code>\r\n"
                                        "      <code_barre>-</code_barre>\r\n"
                                        "      <stats>\r\n"
                                        "        <nb_fact>0</nb_fact>\r\n"
                                        "      </stats>\r\n"
                                        "      <cip13>ABCDEFGHIJKLM</cip13>\r\n"
                                        "    </article>\r\n");
  EXPECT_TRUE(Messages.Errors().empty());
  EXPECT_EQ(Messages.Trace().Text(), "Ajout CIP13 3400000000002 pour article " + CodeList +
                                         "\r\n"
                                         "Ajout CIP13 ABCDEFGHIJKLM pour article " +
                                         CodeDash + "\r\n");
  EXPECT_TRUE(Form->Catalogue().GrilleArticlesUpdatesPourProd.Pending("10.0.0.7").empty());
  EXPECT_TRUE(Form->Catalogue().GrilleArticlesUpdates.Pending("10.0.0.7").empty());
  EXPECT_EQ(History(), "OLD;1\r\nOLD;2\r\n");
}

TEST_F(ArticlesBarcodesTest, RefusedCip13ChangesNothing) {
  struct Case {
    std::string request;
    std::string error;
  };
  for (const Case& c : std::vector<Case>{
           {CodeList, "TArticles_Form.AddCip13 : Bad field number"},
           {CodeList + ";3400000000002;x", "TArticles_Form.AddCip13 : Bad field number"},
           {CodeList + ";340000000000",
            "Vorelan_Server.AddCip13 : Longueur de Cip13 inad\xC3\xA9quate : 340000000000"},
           {CodeList + ";34000000000000",
            "Vorelan_Server.AddCip13 : Longueur de Cip13 inad\xC3\xA9quate : 34000000000000"},
           {CodeAbsent + ";3400000000002",
            "Vorelan_Server.AddCip13 : erreur, article inexistant : " + CodeAbsent},
       }) {
    SCOPED_TRACE(c.request);
    Messages.Clear();
    const std::string catalogue = SavedCatalogue();
    EXPECT_EQ(Form->AddCip13(c.request), "");
    EXPECT_EQ(Messages.Errors(), std::vector<std::string>{c.error});
    EXPECT_EQ(SavedCatalogue(), catalogue);
  }
  EXPECT_EQ(Get(Entete(CodeList) + ".cip13"), "3400000000001");
  EXPECT_EQ(Get("articles.article.code"), CodeDash + ";" + CodeList + ";" + CodeBare + ";PARA01");

  // A code that is not a CIP code is only warned about.
  Messages.Clear();
  EXPECT_EQ(Form->AddCip13("PARA01;3400000000003"), "ok");
  EXPECT_EQ(Get(Entete("PARA01") + ".cip13"), "3400000000003");
  EXPECT_EQ(TraceFile(),
            "---Warning---\r\nVorelan_Server.AddCip13 : mauvais code CIP : PARA01\r\n");
}

// A record created by an update, then given a CIP13 code: the code stands
// after the stats block.
TEST_F(ArticlesBarcodesTest, Cip13OfANewRecordFollowsItsStats) {
  EXPECT_EQ(Form->UpdateArticle(CodeAbsent + ";NOUVEL ARTICLE;1;2;2;1;"), "ok");
  EXPECT_EQ(Form->AddCip13(CodeAbsent + ";3400000000009"), "ok");
  const std::string saved = SavedArticle(CodeAbsent);
  EXPECT_NE(
      saved.find("      </stats>\r\n      <cip13>3400000000009</cip13>\r\n    </article>\r\n"),
      std::string::npos)
      << saved;
}

// Through the dispatcher: both commands answer "ok", and the request log
// shows it.
TEST_F(ArticlesBarcodesTest, RequestLogShowsTheRequestAndItsReply) {
  Form->Button2Click();
  EXPECT_EQ(OnReceiveArticles("ADDBARCODE", CodeDash + ";99", "10.0.0.5"), "ok");
  EXPECT_EQ(OnReceiveArticles("ADDCIP13", CodeDash + ";3400000000002", "10.0.0.5"), "ok");
  const std::string stamp = Form->Clock().NowStamp();
  EXPECT_EQ(Form->Controls().Articles_Memo.Text("\n"),
            "-- " + stamp + " -- ID ADDBARCODE MSG " + CodeDash +
                ";99\n"
                "-- " +
                stamp +
                " -- Reponse : ok\n"
                "-- " +
                stamp + " -- ID ADDCIP13 MSG " + CodeDash +
                ";3400000000002\n"
                "-- " +
                stamp + " -- Reponse : ok\n");
}

// A history written another way is put in the history's layout when loaded,
// through the store's file system. A step of that rewrite that fails once is
// said, leaves the file as it was and the history whole, and the next load
// rewrites it.
TEST(BarCodeHistoryFaults, AFailedRewriteKeepsTheFileAndTheNextLoadRewritesIt) {
  MessageCapture messages;
  TFaultyFileSystem files;  // outlives the window, which writes at its close
  TFormHarness harness;
  harness.Files = &files;
  harness.WriteData("Articles.xml", CatalogueText({ArticleText(ValidCip13("340093000001"), "")}));
  std::string reason;
  ASSERT_TRUE(harness.Start(reason)) << reason;
  TArticleCatalogue& catalogue = harness.Form->Catalogue();
  const std::string other = "OLD;1\nOLD;2";  // other line ends, no last one
  for (const TCallKind kind :
       {TCallKind::CreateTemporary, TCallKind::Append, TCallKind::Sync, TCallKind::Rename}) {
    SCOPED_TRACE(KindName(kind));
    messages.Clear();
    harness.WriteData("NewBarCodes.txt", other);
    files.FailCall(0, [kind](const TCall& Call) {
      return Call.Kind == kind && Call.Name.find("NewBarCodes.txt") != std::string::npos;
    });
    catalogue.LoadBarCodeHistory();
    ASSERT_EQ(messages.Errors().size(), 1u);
    EXPECT_EQ(
        messages.Errors()[0].rfind("Vorelan_Server.AddBarCode : ecriture impossible du fichier : "
                                   "./Data/NewBarCodes.txt ",
                                   0),
        0u)
        << messages.Errors()[0];
    EXPECT_EQ(ReadWholeFile(harness.Dir / "Data/NewBarCodes.txt"), other);
    EXPECT_EQ(catalogue.AddedBarCodes, (std::vector<std::string>{"OLD;1", "OLD;2"}));
    size_t barCodeFiles = 0;
    for (const auto& entry : std::filesystem::directory_iterator(harness.Dir / "Data")) {
      barCodeFiles += entry.path().filename().string().starts_with("NewBarCodes.txt");
    }
    EXPECT_EQ(barCodeFiles, 1u);  // no temporary left

    catalogue.LoadBarCodeHistory();
    EXPECT_EQ(messages.Errors().size(), 1u);
    EXPECT_EQ(ReadWholeFile(harness.Dir / "Data/NewBarCodes.txt"), "OLD;1\r\nOLD;2\r\n");
    EXPECT_EQ(catalogue.AddedBarCodes, (std::vector<std::string>{"OLD;1", "OLD;2"}));
  }
}

}  // namespace
}  // namespace vorelan::testing
