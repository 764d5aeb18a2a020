// Who may change the catalogue: the commands that need editing rights, and a
// window whose EditingClients names one address, where every other client
// still reads but changes nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/server/article_form_fixture.h"
#include "tests/support/catalogue_generator.h"

namespace vorelan::testing {
namespace {

const std::string kCode = "3400930000001";
const std::string kEditor = "10.0.0.2";
const std::string kReader = "10.0.0.3";

// GRILLESTOCK is not among the changes refused: it only applies the
// server's own rule (a reassignment is over the next day), whoever asks.
class EditingClientsTest : public ArticleFormTest {
 protected:
  void SetUp() override {
    Harness.WriteData("Parametres.ini",
                      "[general]\nArticlesServerPort=0\nEditingClients=" + kEditor + "\n");
    Start(CatalogueText({ArticleText(
        kCode,
        "<designation>DOLIPRANE 500MG CPR 16</designation><prix_achat>1,00</prix_achat>"
        "<prix_vente>2,00</prix_vente><coeff>2,00</coeff><poids>10</poids>"
        "<code_barre>-</code_barre><stats><nb_fact>0</nb_fact><depuis_un_an>0</depuis_un_an>"
        "<depuis_six_mois>0</depuis_six_mois><depuis_un_mois>0</depuis_un_mois>"
        "<en_stock>oui</en_stock></stats>")}));
    Form->SaveCatalogue();
  }

  // One request of each command that edits, each one a change when allowed.
  struct TEdit {
    std::string Keyword, Message;
  };
  const std::vector<TEdit> Edits = {
      {"UPDATEARTICLE", kCode + ";DOLIPRANE 1000MG CPR 8;1,50;3,00;2,00;12;123"},
      {"ADDBARCODE", kCode + ";3401234567890"},
      {"ADDCIP13", kCode + ";3400930000001"},
      {"UPDATESTATSARTICLES", kCode + ";1;2;3;4"},
      {"ARTICLESCAN", kCode},
      {"ARTICLESCANSTOCK", kCode},
      {"REAFFECTATIONSTOCK", kCode},
      {"DELETEARTICLE", kCode},
  };
};

// Every row of the table, from a reader: one marked Edits is refused and
// named in the trace; any other runs, with each of the messages an edit
// takes, and still changes nothing, in memory or on disk. A command that
// changes something without its mark fails here.
TEST_F(EditingClientsTest, AnotherClientReadsButChangesNothingAndIsNamedInTheTrace) {
  const std::string before = SavedCatalogue();
  const std::string info = OnReceiveArticles("INFOARTICLE", kCode, kReader);
  std::vector<std::string> messages = {"", kCode};
  for (const TEdit& edit : Edits) messages.push_back(edit.Message);
  std::string lastRefused;
  for (const TCommand& command : CommandTable()) {
    if (!command.Edits) continue;
    SCOPED_TRACE(command.Keyword);
    lastRefused = command.Keyword;
    Messages.Clear();
    EXPECT_EQ(OnReceiveArticles(command.Keyword, kCode, kReader), CONST_REFUSED_REPLY);
    ASSERT_EQ(Messages.Warnings().size(), 1u);
    EXPECT_EQ(Messages.Warnings()[0],
              std::string(CONST_REFUSED_EDIT_REPORT) + " " + command.Keyword + " de " + kReader);
    EXPECT_TRUE(Messages.Errors().empty());
  }
  // The trace file holds the last refusal once the catalogue is saved.
  EXPECT_TRUE(Form->SaveCatalogue());
  EXPECT_NE(TraceFile().find(std::string(CONST_REFUSED_EDIT_REPORT) + " " + lastRefused + " de " +
                             kReader),
            std::string::npos);
  for (const TCommand& command : CommandTable()) {
    if (command.Edits) continue;
    SCOPED_TRACE(command.Keyword);
    for (const std::string& message : messages) {
      Messages.Clear();
      OnReceiveArticles(command.Keyword, message, kReader);
      for (const std::string& warning : Messages.Warnings()) {
        EXPECT_EQ(warning.find(CONST_REFUSED_EDIT_REPORT), std::string::npos) << warning;
      }
    }
  }
  // Reads are answered as before; nothing changed in memory nor on disk.
  EXPECT_EQ(OnReceiveArticles("INFOARTICLE", kCode, kReader), info);
  EXPECT_EQ(info.rfind(kCode + ";DOLIPRANE 500MG CPR 16;1,00;2,00;", 0), 0u) << info;
  EXPECT_TRUE(Form->SaveCatalogue());
  EXPECT_EQ(SavedCatalogue(), before);
  EXPECT_FALSE(std::filesystem::exists("Data/NewBarCodes.txt"));
  // A refused change is no change: the journal has nothing.
  EXPECT_FALSE(std::filesystem::exists("Data/Changes"));
}

TEST_F(EditingClientsTest, TheEditingClientChangesAsBefore) {
  for (const TEdit& edit : Edits) {
    SCOPED_TRACE(edit.Keyword);
    EXPECT_EQ(OnReceiveArticles(edit.Keyword, edit.Message, kEditor), "ok");
    if (edit.Keyword == "UPDATEARTICLE") {
      EXPECT_EQ(Get(Entete(kCode) + ".designation"), "DOLIPRANE 1000MG CPR 8");
    }
  }
  EXPECT_EQ(Get(Entete(kCode) + ".code"), "");  // the last edit deleted it
  for (const std::string& warning : Messages.Warnings()) {
    EXPECT_EQ(warning.find(CONST_REFUSED_EDIT_REPORT), std::string::npos) << warning;
  }
}

// A client refused again and again fills no trace: a burst is written, the
// rest summarised by the minute's timer.
TEST_F(EditingClientsTest, RefusalReportsAreLimitedAndSummarised) {
  std::chrono::steady_clock::time_point now{};
  Form->SetReportClock([&now] { return now; });
  for (int i = 0; i < CONST_REPORT_BURST + 3; ++i) {
    EXPECT_EQ(OnReceiveArticles("DELETEARTICLE", kCode, kReader), "");
  }
  EXPECT_EQ(Messages.Warnings().size(), size_t(CONST_REPORT_BURST));
  now += CONST_REPORT_SUMMARY_PERIOD;
  Form->Timer2Timer();
  EXPECT_EQ(Messages.Trace().LastLine(),
            std::string(CONST_REFUSED_EDIT_REPORT) + " 3 rapports de ce genre non écrits");
  EXPECT_EQ(Get(Entete(kCode) + ".code"), kCode);
}

}  // namespace
}  // namespace vorelan::testing
