// The maintenance buttons run in steps between requests: each gives the same
// lines, messages, corrections and save as the same work in one go; a change
// a request makes between two steps is seen or not as the check reaches the
// article; a button pressed during a run is refused; a request leaves the bar
// to the run; closing the window finishes the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/server/vorelan_server_dispatcher.h"
#include "tests/app/server/article_form_fixture.h"
#include "tests/support/catalogue_generator.h"

namespace vorelan::testing {
namespace {

// Faults of every kind the check reports, at the start of the catalogue.
const std::string kFaultyArticles =
    "    <article code=\"ESPACE\">\r\n"
    "      <code>ESPACE</code>\r\n"
    "      <designation>DEUX  MOTS </designation>\r\n"
    "      <prix_achat>10,00</prix_achat>\r\n"
    "      <prix_vente>15,00</prix_vente>\r\n"
    "      <coeff>1,456</coeff>\r\n"
    "      <poids>12,7</poids>\r\n"
    "      <code_barre></code_barre>\r\n"
    "    </article>\r\n"
    "    <article code=\"ATTR\">\r\n"
    "      <code>AUTRE</code>\r\n"
    "    </article>\r\n";
// A record broken in the file (its code line is not first), near the end:
// past the first piece the scan of a large file reads.
const std::string kBrokenRecord =
    "    <article code=\"INCOMPLET\">\r\n"
    "      <designation>SANS CODE EN TETE</designation>\r\n"
    "      <code>INCOMPLET</code>\r\n"
    "    </article>\r\n";

// AGenerated generated articles (over a mebibyte from about 1,700) with the
// faults above, and reassignment dates on the first two articles in stock:
// one over long ago, one that names no day.
std::string FaultyCatalogue(int AGenerated) {
  std::string text = TCatalogueGenerator().Text(AGenerated);
  const std::string head = "  <articles>\r\n";
  text.insert(text.find(head) + head.size(), kFaultyArticles);
  text.insert(text.rfind("  </articles>"), kBrokenRecord);
  size_t at = 0;
  for (const char* date : {"01/01/2020", "35/01/2024"}) {
    const std::string inStock = "<en_stock>oui</en_stock>\r\n";
    at = text.find(inStock, at) + inStock.size();
    text.insert(at, std::string("        <reaffecte_le>") + date + "</reaffecte_le>\r\n");
  }
  return text;
}

struct TButtonCase {
  const char* Name;
  TButton TArticlesFormControls::*Button;
  // The same work in one go, as the command line runs it.
  void (TArticles_Form::*InOneGo)();
};
const TButtonCase kButtons[] = {
    {"check", &TArticlesFormControls::CheckBaseAndCorrige_Button,
     &TArticles_Form::CheckBaseAndCorrige_ButtonClick},
    {"listing", &TArticlesFormControls::Button3, &TArticles_Form::Button3Click},
    {"stock", &TArticlesFormControls::Button4, &TArticles_Form::Button4Click},
    {"stats", &TArticlesFormControls::Button1, &TArticles_Form::Button1Click},
};

std::vector<std::string> Lines(const TMemo& AMemo) {
  std::vector<std::string> lines;
  for (int i = 0; i < AMemo.Count(); ++i) lines.push_back(AMemo.Line(i));
  return lines;
}

// Everything a run leaves for the operator and on the disk.
struct TRunResult {
  std::vector<std::string> RequestLog, Listing, Trace, Errors;
  std::string Journal;
  std::string Saved;
  int BarMax = 0, BarPosition = 0;
  int Steps = 0;
};

// Presses the button on a window started on ACatalogue: in one go as the
// click used to run it (the operator's journal source, the change ended, the
// bar emptied), or in steps of one item each, with the fake loop turning and
// the disk writing between them.
TRunResult PressButton(const std::string& ACatalogue, const TButtonCase& AButton, bool InSteps) {
  MessageCapture messages("./trace.txt");
  TFormHarness harness;
  harness.WriteData("Articles.xml", ACatalogue);
  std::string reason;
  EXPECT_TRUE(harness.Start(reason, std::chrono::system_clock::from_time_t(1717200000))) << reason;
  TArticles_Form& form = *harness.Form;
  form.Button2Click();
  messages.Clear();
  TRunResult result;
  if (InSteps) {
    form.SetMaintenanceStepLimits(0, 1);
    (form.Controls().*AButton.Button).Click();
    for (int turn = 0; form.MaintenanceRunning() && turn < 100000; ++turn) {
      harness.Timers.Advance(CONST_MAINTENANCE_PAUSE_MS);
      if (turn % 100 == 0) harness.RunDisk();
    }
    EXPECT_FALSE(form.MaintenanceRunning());
    result.Steps = form.MaintenanceSteps();
  } else {
    {
      const TChangeJournal::TSourceScope source(form.Journal(), CONST_SOURCE_OPERATOR);
      (form.*AButton.InOneGo)();
    }
    form.EndOfChange();
    form.EmptyProgressBar();
    result.Steps = 1;
  }
  harness.RunDisk();
  result.BarMax = form.Controls().ProgressBar1.Max();
  result.BarPosition = form.Controls().ProgressBar1.Position();
  result.RequestLog = Lines(form.Controls().Articles_Memo);
  result.Listing = Lines(form.Controls().Memo1);
  result.Trace = Lines(messages.Trace());
  result.Errors = messages.Errors();
  EXPECT_TRUE(form.SaveCatalogue());
  harness.RunDisk();
  result.Saved = ReadWholeFile(harness.Dir / "Data" / "Articles.xml");
  std::error_code none;
  for (const auto& entry :
       std::filesystem::directory_iterator(harness.Dir / "Data" / "Changes", none)) {
    result.Journal += ReadWholeFile(entry.path());
  }
  return result;
}

TEST(MaintenanceRunsTest, InStepsEachButtonGivesWhatItGivesInOneGo) {
  const std::string catalogue = FaultyCatalogue(2000);
  ASSERT_GT(catalogue.size(), size_t{1} << 20) << "the file is read in more than one piece";
  for (const TButtonCase& button : kButtons) {
    SCOPED_TRACE(button.Name);
    const TRunResult whole = PressButton(catalogue, button, false);
    const TRunResult steps = PressButton(catalogue, button, true);
    EXPECT_EQ(steps.RequestLog, whole.RequestLog);
    EXPECT_EQ(steps.Listing, whole.Listing);
    EXPECT_EQ(steps.Trace, whole.Trace);
    EXPECT_EQ(steps.Errors, whole.Errors);
    EXPECT_EQ(steps.Journal, whole.Journal);
    EXPECT_TRUE(steps.Saved == whole.Saved) << "the saved catalogues differ";
    EXPECT_EQ(steps.BarMax, whole.BarMax);
    EXPECT_EQ(steps.BarPosition, 0) << "the bar is empty once the run is over";
    // Each button does what it is for, and the walks were cut at every item.
    if (button.Name == std::string("stats")) {
      EXPECT_EQ(steps.Steps, 1);
      EXPECT_EQ(whole.Errors.size(), 1u) << "two articles lack their counters";
    } else {
      EXPECT_GT(steps.Steps, 1000);
    }
  }
  // What each run is known to give, so that the comparison compares
  // something.
  const TRunResult check = PressButton(catalogue, kButtons[0], true);
  ASSERT_GE(check.RequestLog.size(), 3u);
  EXPECT_EQ(check.RequestLog[0], "ANALYSE BASE ARTICLES.XML");
  EXPECT_EQ(check.RequestLog[1].rfind("Article incomplet ligne ", 0), 0u) << check.RequestLog[1];
  EXPECT_NE(check.RequestLog[1].find("<article code=\"INCOMPLET\">"), std::string::npos);
  EXPECT_EQ(check.RequestLog[2], "ESPACE Designation incorrecte DEUX  MOTS ");
  EXPECT_NE(check.Journal.find(";operator;correction;"), std::string::npos);
  const TRunResult stock = PressButton(catalogue, kButtons[2], true);
  EXPECT_NE(stock.Journal.find(";server;" + std::string(CONST_CHANGE_STOCK_EXPIRY) + ";"),
            std::string::npos);
  EXPECT_EQ(stock.Trace.size(), 1u) << "the date that names no day";
}

class MaintenanceStepsTest : public ArticleFormTest {
 protected:
  void StartWith(const std::string& AArticles) {
    Start("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<catalogue>\r\n  <articles>\r\n" +
          AArticles + "  </articles>\r\n</catalogue>\r\n");
    Form->Button2Click();
    // One article a step.
    Form->SetMaintenanceStepLimits(0, 1);
  }
  // A request handled between two steps, its change ended as the server
  // ends it.
  std::string Between(const std::string& Keyword, const std::string& Msg) {
    const std::string reply = Handle(Keyword, Msg);
    Form->EndOfChange();
    return reply;
  }
  void NextStep() { Harness.Timers.Advance(CONST_MAINTENANCE_PAUSE_MS); }
  void RunToTheEnd() {
    for (int turn = 0; Form->MaintenanceRunning() && turn < 10000; ++turn) NextStep();
    ASSERT_FALSE(Form->MaintenanceRunning());
  }
  std::vector<std::string> Log() const { return Lines(Form->Controls().Articles_Memo); }
};

// A sound article in the saved layout, but for the weight given.
std::string Sound(const std::string& ACode, const std::string& APoids = "12") {
  return "    <article code=\"" + ACode + "\">\r\n      <code>" + ACode +
         "</code>\r\n      <designation>PARFAIT</designation>\r\n"
         "      <prix_achat>10,00</prix_achat>\r\n      <prix_vente>15,00</prix_vente>\r\n"
         "      <coeff>1,50</coeff>\r\n      <poids>" +
         APoids +
         "</poids>\r\n      <code_barre>3400000000001</code_barre>\r\n      <stats>\r\n"
         "        <nb_fact>0</nb_fact>\r\n        <depuis_un_an>0</depuis_un_an>\r\n"
         "        <depuis_six_mois>0</depuis_six_mois>\r\n"
         "        <depuis_un_mois>0</depuis_un_mois>\r\n      </stats>\r\n    </article>\r\n";
}

// The check reads each article as it is when it reaches it: a change made
// before is checked (and corrected), one made after is left for the next
// run, an article added meanwhile is not among those it walks, and one
// deleted before it is reached is passed over, unless made again.
TEST_F(MaintenanceStepsTest, TheCheckTakesEachArticleAsItIsWhenItReachesIt) {
  StartWith(Sound("A") + Sound("B") + Sound("C", "12,7") + Sound("D", "") + Sound("E", "") +
            Sound("F"));
  Form->Controls().CheckBaseAndCorrige_Button.Click();
  ASSERT_TRUE(Form->MaintenanceRunning());
  EXPECT_EQ(Log(), (std::vector<std::string>{"ANALYSE BASE ARTICLES.XML"}))
      << "the first step checked A, which is sound";

  // A, checked already, gets a fault: not reported by this run.
  EXPECT_EQ(Between("UPDATEARTICLE", "A;PARFAIT;10,00;15,00;1,50;;3400000000001"), "ok");
  // C loses its fault and B gets one before the check reaches them.
  EXPECT_EQ(Between("UPDATEARTICLE", "C;PARFAIT;10,00;15,00;1,50;12;3400000000001"), "ok");
  EXPECT_EQ(Between("UPDATEARTICLE", "B;PARFAIT;10,00;15,00;1,50;3,9;3400000000001"), "ok");
  // D is deleted; E is deleted and made again, with a fault of its own.
  EXPECT_EQ(Between("DELETEARTICLE", "D"), "ok");
  EXPECT_EQ(Between("DELETEARTICLE", "E"), "ok");
  EXPECT_EQ(Between("UPDATEARTICLE", "E;PARFAIT;10,00;15,00;1,50;25000;3400000000001"), "ok");
  // G is new: the check walks the articles it started with.
  EXPECT_EQ(Between("UPDATEARTICLE", "G;PARFAIT;10,00;15,00;1,50;;3400000000001"), "ok");
  RunToTheEnd();

  EXPECT_EQ(Log(), (std::vector<std::string>{
                       "ANALYSE BASE ARTICLES.XML",
                       "B Poids incorrect --3,9",
                       "E Poids doit etre compris entre 0 et 20000",
                   }));
  EXPECT_EQ(Get(Entete("B") + ".poids"), "3") << "corrected as it was when reached";
  EXPECT_EQ(Get(Entete("A") + ".poids"), "") << "changed after it was checked";
  EXPECT_EQ(Get(Entete("G") + ".poids"), "") << "added during the run";
  EXPECT_EQ(Form->Controls().ProgressBar1.Max(), 6);
  EXPECT_EQ(Form->Controls().ProgressBar1.Position(), 0);
  // The corrections and the requests' changes are all in the file the
  // checkpoint the check asked for writes.
  Harness.RunDisk();
  EXPECT_NE(SavedArticle("B").find("<poids>3</poids>"), std::string::npos) << SavedArticle("B");
  EXPECT_EQ(SavedArticle("D"), "");
}

// The listing, the same: a deleted article is not listed, a changed one
// reads as it is when reached.
TEST_F(MaintenanceStepsTest, TheListingTakesEachArticleAsItIsWhenItReachesIt) {
  StartWith(Sound("A") + Sound("B") + Sound("C"));
  Form->Controls().Button3.Click();
  EXPECT_EQ(Between("DELETEARTICLE", "B"), "ok");
  EXPECT_EQ(Between("UPDATEARTICLE", "C;AUTRE NOM;10,00;16,00;1,60;12;-"), "ok");
  RunToTheEnd();
  EXPECT_EQ(Lines(Form->Controls().Memo1),
            (std::vector<std::string>{"A;PARFAIT;15,00", "C;AUTRE NOM;16,00"}));
}

// One run at a time: a button pressed during a run is refused with a line
// in the request log, the run goes on to its end, and the buttons work again
// once it is over.
TEST_F(MaintenanceStepsTest, AButtonPressedDuringARunIsRefusedAndTheRunGoesOn) {
  StartWith(Sound("A") + Sound("B", "12,7") + Sound("C"));
  TArticlesFormControls& controls = Form->Controls();
  controls.CheckBaseAndCorrige_Button.Click();
  ASSERT_TRUE(Form->MaintenanceRunning());
  controls.Button3.Click();
  controls.CheckBaseAndCorrige_Button.Click();
  NextStep();
  controls.Button1.Click();
  RunToTheEnd();
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       "ANALYSE BASE ARTICLES.XML",
                       "Listing Articles : refusé, Check Base ET CORRIGE est en cours",
                       "Check Base ET CORRIGE : refusé, Check Base ET CORRIGE est en cours",
                       "B Poids incorrect --12,7",
                       "Button1 : refusé, Check Base ET CORRIGE est en cours",
                   }));
  EXPECT_EQ(controls.Memo1.Count(), 0) << "the refused listing did not run";

  controls.Button3.Click();
  RunToTheEnd();
  EXPECT_EQ(controls.Memo1.Count(), 3);
}

// A request handled between two steps leaves the bar to the run (it empties
// it otherwise, after a grid); the run's end empties it.
TEST_F(MaintenanceStepsTest, ARequestBetweenTwoStepsLeavesTheBarToTheRun) {
  StartWith(Sound("A") + Sound("B") + Sound("C") + Sound("D"));
  TProgressBar& bar = Form->Controls().ProgressBar1;
  Form->Controls().Button3.Click();
  NextStep();
  ASSERT_EQ(bar.Position(), 2);
  EXPECT_EQ(Dispatch(*Form, {"test", "", "10.0.0.1", 5000}), "ok");
  EXPECT_EQ(bar.Position(), 2);
  // A statistics update moves the bar meanwhile: the next step shows the
  // run's count again.
  EXPECT_EQ(Between("UPDATESTATSARTICLES", "A;1;1;1;1"), "ok");
  ASSERT_EQ(bar.Max(), 1);
  NextStep();
  EXPECT_EQ(bar.Max(), 4);
  EXPECT_EQ(bar.Position(), 3);
  RunToTheEnd();
  EXPECT_EQ(bar.Position(), 0);
}

// Closing the window finishes the run first: its corrections are in the file
// the close writes.
TEST_F(MaintenanceStepsTest, ClosingTheWindowFinishesTheRunFirst) {
  StartWith(Sound("A") + Sound("B") + Sound("C", "12,7"));
  Form->Controls().CheckBaseAndCorrige_Button.Click();
  ASSERT_TRUE(Form->MaintenanceRunning());
  Form->FormClose();
  EXPECT_FALSE(Form->MaintenanceRunning());
  EXPECT_TRUE(Form->CatalogueSavedAtClose());
  EXPECT_EQ(Log().back(), "C Poids incorrect --12,7");
  const std::string saved = ReadWholeFile("Data/Articles.xml");
  const size_t c = saved.find("<article code=\"C\">");
  ASSERT_NE(c, std::string::npos);
  EXPECT_EQ(saved.find("<poids>", c), saved.find("<poids>12</poids>", c));
}

// A checkpoint that writes the file anew while the check reads it: the
// check reads the new file from its start, and reports its broken record
// once, at its place in that file.
TEST_F(MaintenanceStepsTest, AFileWrittenAnewDuringItsScanIsScannedAgainWhole) {
  Start(FaultyCatalogue(2000));
  Form->Button2Click();
  Form->SetMaintenanceStepLimits(0, 1);
  Form->Controls().CheckBaseAndCorrige_Button.Click();
  ASSERT_EQ(Log(), (std::vector<std::string>{"ANALYSE BASE ARTICLES.XML"}))
      << "the first step read the file's first piece";
  // Nine lines fewer before the broken record.
  EXPECT_EQ(Between("DELETEARTICLE", "ESPACE"), "ok");
  ASSERT_TRUE(Form->SaveCatalogue());
  const std::string saved = ReadWholeFile("Data/Articles.xml");
  const std::string opening = "    <article code=\"INCOMPLET\">";
  const auto before = saved.substr(0, saved.find(opening));
  const std::string expected = "Article incomplet ligne " +
                               std::to_string(std::count(before.begin(), before.end(), '\n')) +
                               " " + opening;
  RunToTheEnd();
  std::vector<std::string> broken;
  for (const std::string& line : Log()) {
    if (line.rfind("Article incomplet ligne ", 0) == 0) broken.push_back(line);
    EXPECT_NE(line.rfind("ESPACE ", 0), 0u) << "deleted before the check reached it";
  }
  EXPECT_EQ(broken, std::vector<std::string>{expected});
}

}  // namespace
}  // namespace vorelan::testing
