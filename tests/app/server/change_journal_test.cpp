// The journal of changes: the line each changing command writes (with the
// article as it was, for an update or a deletion), the sources, what is not
// a change, the days kept, and a journal that cannot be written.
#include "app/catalogue/change_journal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/server/article_form_fixture.h"
#include "tests/support/catalogue_generator.h"
#include "tests/support/faulty_file_system.h"

namespace vorelan::testing {
namespace {

namespace fs = std::filesystem;

const std::string kCode = "3400930000001";
const std::string kNewCode = "3400930000002";
const std::string kArticle = ArticleText(
    kCode,
    "<designation>DOLIPRANE 500MG CPR 16</designation><prix_achat>1,00</prix_achat>"
    "<prix_vente>2,00</prix_vente><coeff>2,00</coeff><poids>10</poids>"
    "<code_barre>-</code_barre><stats><nb_fact>0</nb_fact><depuis_un_an>0</depuis_un_an>"
    "<depuis_six_mois>0</depuis_six_mois><depuis_un_mois>0</depuis_un_mois>"
    "<en_stock>oui</en_stock><reaffecte_le>01/03/2024</reaffecte_le></stats>");

// The lines of a journal file, without their CR LF; a line without its end
// is kept with a marker so that a test sees it.
std::vector<std::string> Lines(const fs::path& File) {
  const std::string text = ReadWholeFile(File);
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  if (start < text.size()) lines.push_back("<unfinished>" + text.substr(start));
  return lines;
}

TEST(JournalLine, EveryFieldStaysOnOneLineAndCanBeReadBack) {
  const struct {
    std::string Text, Field;
  } cases[] = {
      {"DOLIPRANE 500MG", "DOLIPRANE 500MG"},
      {"", ""},
      {"a\\b", "a\\\\b"},
      {"two\r\nlines", "two\\r\\nlines"},
      {"\\n", "\\\\n"},  // a backslash and an n are not a
                         // line feed
      {"caf\xc3\xa9;x", "caf\xc3\xa9;x"},
  };
  for (const auto& c : cases) EXPECT_EQ(JournalField(c.Text), c.Field) << c.Text;
  EXPECT_EQ(JournalLine("2024-03-09 15:30:00", "10.0.0.5:4000", "DELETEARTICLE", {"A\nB"},
                        {"A", "", "x\\y"}),
            "2024-03-09 15:30:00;10.0.0.5:4000;DELETEARTICLE;A\\nB;A;;x\\\\y\r\n");
}

class ChangeJournalTest : public ArticleFormTest {
 protected:
  void SetUp() override {
    Start(CatalogueText({kArticle}));
    Form->Clock().SetFixed(LocalTime(2024, 3, 9, 15, 30));
  }
  // The day's file once the changes made are durable: their lines travel in
  // the log, and reach the file once their frame is synced.
  std::vector<std::string> Today() {
    Form->EndOfChange();
    Harness.RunDisk();
    return Lines("Data/Changes/2024-03-09.log");
  }
  std::string Request(const std::string& Keyword, const std::string& Message) {
    return OnReceiveArticles(Keyword, Message, "10.0.0.5", 4000);
  }
  const std::string Lead = "2024-03-09 15:30:00;10.0.0.5:4000;";
};

TEST_F(ChangeJournalTest, EachChangeIsOneLineWithItsSourceAndTheArticleAsItWas) {
  const struct {
    std::string Keyword, Message, Line;
  } changes[] = {
      {"UPDATEARTICLE", kCode + ";DOLIPRANE 1000MG CPR 8;1.5;3;2;12;123",
       "UPDATEARTICLE;" + kCode + ";DOLIPRANE 1000MG CPR 8;1.5;3;2;12;123;" + kCode +
           ";DOLIPRANE 500MG CPR 16;1,00;2,00;2,00;10;-"},
      // A new article: nothing before it.
      {"UPDATEARTICLE", kNewCode + ";EFFERALGAN 1G CPR;1;2;2;;",
       "UPDATEARTICLE;" + kNewCode + ";EFFERALGAN 1G CPR;1;2;2;;;;;;;;;"},
      {"ADDBARCODE", kCode + ";3401234567890", "ADDBARCODE;" + kCode + ";3401234567890"},
      {"ADDCIP13", kCode + ";AB\\CDEFGHIJKL", "ADDCIP13;" + kCode + ";AB\\\\CDEFGHIJKL"},
      {"UPDATESTATSARTICLES", kCode + ";1;2;3;4;UNKNOWN;1;1;1;1",
       "UPDATESTATSARTICLES;" + kCode + ";1;2;3;4;UNKNOWN;1;1;1;1"},
      {"ARTICLESCAN", kCode, "ARTICLESCAN;" + kCode},
      {"ARTICLESCANSTOCK", kCode, "ARTICLESCANSTOCK;" + kCode},
      {"REAFFECTATIONSTOCK", kCode, "REAFFECTATIONSTOCK;" + kCode},
      {"DELETEARTICLE", kCode,
       "DELETEARTICLE;" + kCode + ";" + kCode + ";DOLIPRANE 1000MG CPR 8;1,50;3,00;2;12;123-" +
           "3401234567890"},
  };
  std::vector<std::string> expected;
  for (const auto& c : changes) {
    SCOPED_TRACE(c.Keyword);
    EXPECT_EQ(Request(c.Keyword, c.Message), "ok");
    expected.push_back(Lead + c.Line);
    // In the file with the change's frame, before any checkpoint.
    EXPECT_EQ(Today(), expected);
  }
}

// A request that writes nothing is no change: refused for its input, or one
// that finds no article to work on.
TEST_F(ChangeJournalTest, WhatChangesNothingIsNotJournaled) {
  const std::pair<std::string, std::string> nothing[] = {
      {"UPDATEARTICLE", ";NO CODE;1;2;2;;"},
      {"UPDATEARTICLE", kCode + ";BAD\x01TEXT;1;2;2;;"},
      {"DELETEARTICLE", kNewCode},
      {"ADDBARCODE", kNewCode + ";123"},
      {"ADDBARCODE", kCode},
      {"ADDCIP13", kCode + ";12"},
      {"UPDATESTATSARTICLES", kNewCode + ";1;2;3;4"},
      {"ARTICLESCAN", kNewCode},
      {"ARTICLESCANSTOCK", ""},
      {"REAFFECTATIONSTOCK", kNewCode},
      {"INFOARTICLE", kCode},
      {"GRILLEARTICLES", ""},
      {"STATSARTICLES", ""},
  };
  for (const auto& [keyword, message] : nothing) Request(keyword, message);
  EXPECT_FALSE(fs::exists("Data/Changes/2024-03-09.log"));
}

// The buttons are the operator's; the stock list's expiry is the server's
// own, whoever asks; a --maintenance run is said as such.
TEST_F(ChangeJournalTest, ButtonsCorrectionsAndExpiryNameTheirSource) {
  Form->Catalogue().Store().Put(Entete(kCode) + ".poids=12,7");
  Form->Catalogue().Store().Put(Entete(kCode) + ".designation=DOLIPRANE  500MG");
  Form->Controls().CheckBaseAndCorrige_Button.Click();
  EXPECT_EQ(Request("GRILLESTOCK", ""), "");
  {
    const TChangeJournal::TSourceScope source(Form->Journal(), CONST_SOURCE_MAINTENANCE);
    Form->Catalogue().Store().Put(Entete(kCode) + ".code_barre=");
    Form->CheckBaseAndCorrige_ButtonClick();
  }
  const std::string path = Entete(kCode);
  EXPECT_EQ(Today(), (std::vector<std::string>{
                         "2024-03-09 15:30:00;operator;correction;" + path +
                             ".designation;DOLIPRANE  500MG;DOLIPRANE 500MG",
                         "2024-03-09 15:30:00;operator;correction;" + path + ".poids;12,7;12",
                         "2024-03-09 15:30:00;server;stock-expiry;" + kCode,
                         "2024-03-09 15:30:00;maintenance;correction;" + path + ".code_barre;;-",
                     }));
}

TEST_F(ChangeJournalTest, AJournalThatCannotBeWrittenIsReportedOnceAndStopsNothing) {
  WriteWholeFile("Data/Changes", "not a folder");
  Messages.Clear();
  EXPECT_EQ(Request("ARTICLESCAN", kCode), "ok");
  EXPECT_EQ(Request("UPDATEARTICLE", kCode + ";DOLIPRANE 1000MG CPR 8;1;2;2;;"), "ok");
  EXPECT_EQ(Get(Entete(kCode) + ".designation"), "DOLIPRANE 1000MG CPR 8");
  ASSERT_EQ(Messages.Errors().size(), 1u);
  EXPECT_EQ(Messages.Errors()[0].rfind(
                "TChangeJournal : journal des changements impossible a ecrire : ./Data/Changes", 0),
            0u)
      << Messages.Errors()[0];
  // Once the folder can be made, lines are written again.
  fs::remove("Data/Changes");
  EXPECT_EQ(Request("ARTICLESCAN", kCode), "ok");
  EXPECT_EQ(Today().size(), 1u);
  EXPECT_EQ(Messages.Errors().size(), 1u);
}

// --- The days kept ----------------------------------------------------------

class JournalDaysTest : public ::testing::Test {
 protected:
  void Touch(const std::string& Name) { WriteWholeFile(Dir / Name, "x\r\n"); }
  // The lines go straight to their file, as the log's frames take them there.
  static void Sink(TChangeJournal& AJournal) {
    AJournal.SetSink([](const std::string& AFileName, const std::string& ALine) {
      WriteWholeFile(AFileName, ReadWholeFile(AFileName) + ALine);
    });
  }
  TTempDir Dir;
  TClock Clock;
};

TEST_F(JournalDaysTest, OlderDayFilesAreRemovedAndNothingElse) {
  fs::create_directories(Dir / "2020-01-01.log");  // a folder, not a day file
  std::vector<std::string> names = {"2023-12-31.log", "2024-03-06.log", "2024-03-07.log",
                                    "2024-03-08.log", "notes.txt",      "2024-03-06.log.bak",
                                    "2024-3-6.log"};
  std::vector<std::string> kept = {"2020-01-01.log", "2024-03-06.log.bak", "2024-03-07.log",
                                   "2024-03-08.log", "2024-3-6.log",       "notes.txt"};
#ifndef _WIN32
  // Another case is another name (on Windows it is the same file).
  names.push_back("2024-03-06.LOG");
  kept.insert(kept.begin() + 1, "2024-03-06.LOG");
#endif
  for (const std::string& name : names) Touch(name);
  Clock.SetFixed(LocalTime(2024, 3, 9, 23, 59, 59));
  TChangeJournal journal(Clock, Dir.Path().string());
  Sink(journal);
  journal.SetDays(3);
  journal.DailyUpkeep();
  EXPECT_EQ(Dir.Names(), kept);
  // The first line of a new day opens its file and lets the oldest day go.
  journal.Record("ARTICLESCAN", "A");
  Clock.SetFixed(LocalTime(2024, 3, 10, 0, 0, 1));
  journal.Record("ARTICLESCAN", "B");
  EXPECT_EQ(Lines(Dir / "2024-03-09.log"),
            std::vector<std::string>{"2024-03-09 23:59:59;server;ARTICLESCAN;A"});
  EXPECT_EQ(Lines(Dir / "2024-03-10.log"),
            std::vector<std::string>{"2024-03-10 00:00:01;server;ARTICLESCAN;B"});
  EXPECT_FALSE(fs::exists(Dir / "2024-03-07.log"));
  EXPECT_TRUE(fs::exists(Dir / "2024-03-08.log"));
}

TEST_F(JournalDaysTest, NoDaysMeansNoJournalAndTheOldFilesStay) {
  Touch("2000-01-01.log");
  Clock.SetFixed(LocalTime(2024, 3, 9, 12, 0));
  TChangeJournal journal(Clock, Dir.Path().string());
  Sink(journal);
  journal.SetDays(0);
  journal.DailyUpkeep();
  journal.Record("ARTICLESCAN", "A");
  EXPECT_EQ(Dir.Names(), std::vector<std::string>{"2000-01-01.log"});
}

// The window hands its file system to the journal: a folder that could not be
// made once is said, the change is kept, and the next change's line is written.
TEST(ChangeJournalFaults, TheWindowsJournalGoesThroughItsFileSystem) {
  MessageCapture messages;
  TFaultyFileSystem files;  // outlives the window, which writes at its close
  TFormHarness harness;
  harness.Files = &files;
  harness.WriteData("Parametres.ini", "[general]\r\nArticlesServerPort=0\r\nChangesDays=30\r\n");
  harness.WriteData("Articles.xml", CatalogueText({kArticle}));
  std::string reason;
  ASSERT_TRUE(harness.Start(reason, LocalTime(2024, 3, 9, 15, 30))) << reason;
  messages.Clear();
  files.FailCall(0, OfKind(TCallKind::MakeFolderLike));
  const auto scan = [&harness] {
    harness.Udp.Deliver("ARTICLESCAN;" + kCode, "10.0.0.5", 4000);
    harness.RunDisk();
  };
  scan();
  ASSERT_EQ(messages.Errors().size(), 1u);
  EXPECT_EQ(messages.Errors()[0].rfind(
                "TChangeJournal : journal des changements impossible a ecrire : ./Data/Changes", 0),
            0u)
      << messages.Errors()[0];
  scan();
  EXPECT_EQ(Lines(harness.Dir / "Data/Changes/2024-03-09.log"),
            std::vector<std::string>{"2024-03-09 15:30:00;10.0.0.5:4000;ARTICLESCAN;" + kCode});
  EXPECT_EQ(harness.Udp.Sent().size(), 2u);  // both scans answered
  EXPECT_EQ(messages.Errors().size(), 1u);
}

// One call of the journal's own failed once: the folder (the line met is not
// written, as when the folder cannot be made), the listing of the old days
// or the removal of one. What is said, and the next attempt doing the work.
TEST_F(JournalDaysTest, AFailedCallIsSaidAndTheNextAttemptDoesTheWork) {
  const std::string old = "2024-03-01.log";
  const std::string day1 = "2024-03-09.log";
  const std::string day2 = "2024-03-10.log";
  const struct Case {
    const char* Name;
    TCallKind Failed;
    size_t Errors;    // "journal des changements impossible a ecrire"
    size_t Warnings;  // "ancien journal non supprimé", naming the old day
    std::vector<std::string> Day1Lines, AfterDay1;
  } cases[] = {
      {"the folder", TCallKind::MakeFolderLike, 1, 0, {"B"}, {day1}},
      // A folder that cannot be read has nothing to remove, and says nothing.
      {"the listing", TCallKind::ListFolder, 0, 0, {"A", "B"}, {old, day1}},
      {"the removal", TCallKind::Remove, 0, 1, {"A", "B"}, {old, day1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempDir dir;
    const std::string folder = Utf8Name(dir.Path());
    WriteWholeFile(dir / old, "x\r\n");
    MessageCapture messages;
    TFaultyFileSystem files;
    TChangeJournal journal(Clock, folder);
    journal.SetFileSystem(files);
    Sink(journal);
    journal.SetDays(2);
    Clock.SetFixed(LocalTime(2024, 3, 9, 12, 0));
    files.FailCall(0, OfKind(c.Failed));
    journal.Record("ARTICLESCAN", "A");
    journal.Record("ARTICLESCAN", "B");
    std::vector<std::string> lines;
    for (const std::string& message : c.Day1Lines) {
      lines.push_back("2024-03-09 12:00:00;server;ARTICLESCAN;" + message);
    }
    EXPECT_EQ(Lines(dir / day1), lines);
    EXPECT_EQ(dir.Names(), c.AfterDay1);
    ASSERT_EQ(messages.Errors().size(), c.Errors);
    if (c.Errors > 0) {
      EXPECT_EQ(messages.Errors()[0].rfind(
                    "TChangeJournal : journal des changements impossible a ecrire : " + folder, 0),
                0u)
          << messages.Errors()[0];
    }
    const std::vector<std::string> warnings = messages.Warnings();
    ASSERT_EQ(warnings.size(), c.Warnings);
    if (c.Warnings > 0) {
      const std::string said =
          "TChangeJournal : ancien journal non supprimé : " + folder + "/" + old;
      EXPECT_EQ(warnings[0].rfind(said + " ", 0), 0u) << warnings[0];
      EXPECT_GT(warnings[0].size(), said.size() + 1) << warnings[0];
    }

    Clock.SetFixed(LocalTime(2024, 3, 10, 0, 0, 1));
    journal.Record("ARTICLESCAN", "C");
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{day1, day2}));
    EXPECT_EQ(messages.Errors().size(), c.Errors);
    EXPECT_EQ(messages.Warnings().size(), c.Warnings);
  }
}

}  // namespace
}  // namespace vorelan::testing
