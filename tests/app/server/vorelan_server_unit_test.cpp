// The main window's logic without Qt: the request log written by the
// dispatcher, and the effects of start-up, the minute's timer and close.
#include "app/server/vorelan_server_unit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/server/vorelan_server_dispatcher.h"
#include "log/ltrace_unit.h"
#include "net/lreply_commit.h"
#include "store/log_frames.h"
#include "tests/app/server/article_form_fixture.h"
#include "tests/support/catalogue_generator.h"
#include "tests/support/fake_platform.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/form_harness.h"
#include "tests/support/message_capture.h"
#include "tests/support/temp_dir.h"

namespace vorelan::testing {
namespace {

namespace fs = std::filesystem;

const std::string kCatalogue = CatalogueText(
    {ArticleText("3400930000001", "<designation>DOLIPRANE 500MG CPR 16</designation>")});

// Every file under Dir with its content, to prove that nothing was written.
std::vector<std::pair<std::string, std::string>> Snapshot(const fs::path& Dir) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& entry : fs::recursive_directory_iterator(Dir)) {
    files.emplace_back(entry.path().string(),
                       entry.is_regular_file() ? ReadWholeFile(entry.path()) : "<dir>");
  }
  std::sort(files.begin(), files.end());
  return files;
}

// --- The request log ---------------------------------------------------------

// The window started on a one-article catalogue, its request log emptied and
// its clock set, so each test reads only the lines its requests add.
class DispatcherTest : public ArticleFormTest {
 protected:
  void SetUp() override {
    Start(kCatalogue);
    Form->Clock().SetFixed(LocalTime(2024, 2, 3, 4, 5, 6));
    Requests().Clear();
  }
  TMemo& Requests() { return Form->Controls().Articles_Memo; }

  const std::string Stamp = "03/02/2024 04:05:06";
};

TEST_F(DispatcherTest, ProbeLineGrowsByOneDashUpToHundredCharactersThenStartsAgain) {
  EXPECT_EQ(OnReceiveArticles("test", "", "10.0.0.5"), "ok");
  const std::string first = "TEST - " + Stamp + " - IP 10.0.0.5 ";
  ASSERT_EQ(Requests().Count(), 1);
  EXPECT_EQ(Requests().Line(0), first);

  EXPECT_EQ(OnReceiveArticles("test", "ignored", "10.0.0.5"), "ok");
  ASSERT_EQ(Requests().Count(), 1);
  EXPECT_EQ(Requests().Line(0), first + "-");

  // The line keeps growing until it is 100 characters long; the next probe
  // starts a new line.
  while (Requests().Count() == 1) OnReceiveArticles("test", "", "10.0.0.5");
  EXPECT_EQ(Requests().Line(0), first + std::string(100 - first.size(), '-'));
  EXPECT_EQ(Requests().Line(1), first);
  EXPECT_TRUE(Messages.Errors().empty());
}

TEST_F(DispatcherTest, ProbeAfterAnotherRequestStartsItsOwnLine) {
  OnReceiveArticles("RECHERCHEARTICLE", "x", "10.0.0.5");
  OnReceiveArticles("test", "", "10.0.0.6");
  ASSERT_EQ(Requests().Count(), 3);
  EXPECT_EQ(Requests().Line(2), "TEST - " + Stamp + " - IP 10.0.0.6 ");
}

TEST_F(DispatcherTest, UnknownKeywordIsReportedAndAnswersEmpty) {
  // The comparison is exact: "TEST" is not the probe keyword.
  for (const std::string id : {"FOO", "TEST", "grillearticles", ""}) {
    SCOPED_TRACE(id);
    Requests().Clear();
    Messages.Clear();
    EXPECT_EQ(OnReceiveArticles(id, "x", "10.0.0.5"), "");
    ASSERT_EQ(Requests().Count(), 2);
    EXPECT_EQ(Requests().Line(0), "-- " + Stamp + " -- ID " + id + " MSG x");
    EXPECT_EQ(Requests().Line(1), "-- " + Stamp + " -- Reponse : ");
    const std::string error = "Vorelan_Server.onReceiveArticles : Id non reconnu :" +
                              (id.empty() ? std::string() : " " + id);
    ASSERT_EQ(Messages.Errors().size(), 1u);
    EXPECT_EQ(Messages.Errors()[0], error);
    EXPECT_EQ(Messages.Trace().LastLine(), error);
  }
}

// Unknown keywords come from outside at any rate: after a burst they are only
// counted, and the minute's timer summarises them; each is still logged
// and answered.
TEST_F(DispatcherTest, UnknownKeywordReportsAreLimitedAndSummarisedEachMinute) {
  std::chrono::steady_clock::time_point now{};
  Form->SetReportClock([&now] { return now; });
  Messages.Clear();
  for (int i = 0; i < CONST_REPORT_BURST + 5; ++i) {
    EXPECT_EQ(OnReceiveArticles("FOO" + std::to_string(i), "x", "10.0.0.5"), "");
  }
  EXPECT_EQ(Messages.Errors().size(), size_t(CONST_REPORT_BURST));
  EXPECT_EQ(Requests().Count(), 2 * (CONST_REPORT_BURST + 5));
  now += CONST_REPORT_SUMMARY_PERIOD;
  Form->Timer2Timer();
  EXPECT_EQ(
      Messages.Trace().LastLine(),
      "Vorelan_Server.onReceiveArticles : Id non reconnu : 5 rapports de ce genre non écrits");
}

// Each row of the table is found by its keyword and runs without the
// dispatcher's own error; the probe has no row.
TEST_F(DispatcherTest, EveryRowIsFoundByItsKeywordAndRuns) {
  for (const TCommand& command : CommandTable()) {
    EXPECT_EQ(FindCommand(command.Keyword), &command) << command.Keyword;
    Messages.Clear();
    OnReceiveArticles(command.Keyword, "", "10.0.0.5");
    for (const std::string& error : Messages.Errors()) {
      EXPECT_EQ(error.find("onReceiveArticles"), std::string::npos) << command.Keyword << error;
    }
  }
  EXPECT_EQ(FindCommand("test"), nullptr);
}

TEST_F(DispatcherTest, ReplyLineIsCutAfterTwoHundredCharacters) {
  struct Case {
    size_t size;
    std::string prefix;
    size_t logged;
  };
  for (const Case& c :
       {Case{0, " -- Reponse : ", 0}, Case{200, " -- Reponse : ", 200},
        Case{201, " -- Debut de Reponse : ", 200}, Case{50000, " -- Debut de Reponse : ", 200}}) {
    SCOPED_TRACE(c.size);
    std::string pattern;
    for (size_t i = 0; i < c.size; ++i) pattern += static_cast<char>('a' + i % 26);
    EXPECT_EQ(OnReceiveArticles("RECHERCHEARTICLE", pattern, "10.0.0.5"), pattern);
    EXPECT_EQ(Requests().LastLine(), "-- " + Stamp + c.prefix + pattern.substr(0, c.logged));
  }
}

TEST_F(DispatcherTest, LogIsKeptUnderTwoThousandLines) {
  for (int i = 0; i < 1998; ++i) Requests().Add("old " + std::to_string(i));
  OnReceiveArticles("RECHERCHEARTICLE", "a", "10.0.0.5");
  EXPECT_EQ(Requests().Count(), 2000);  // at the limit: nothing removed
  OnReceiveArticles("RECHERCHEARTICLE", "b", "10.0.0.5");
  EXPECT_EQ(Requests().Count(), 1999);  // over it: back to one under
  EXPECT_EQ(Requests().Line(0), "old 3");
  EXPECT_EQ(Requests().LastLine(), "-- " + Stamp + " -- Reponse : b");
}

TEST_F(DispatcherTest, ClearButtonEmptiesTheLog) {
  OnReceiveArticles("RECHERCHEARTICLE", "a", "10.0.0.5");
  Form->Controls().Button2.Click();
  EXPECT_EQ(Requests().Count(), 0);
}

// Start-up refuses to serve without a catalogue; a window that has none
// still logs each request, runs no operation and answers it "".
TEST(DispatchWithoutCatalogue, NoOperationRunsAndEachRequestIsReportedAndAnsweredEmpty) {
  MessageCapture capture;
  FakeUDPComponent udp;
  FakeTimerFactory timers;
  TArticles_Form form(&udp, timers);
  form.Clock().SetFixed(LocalTime(2024, 2, 3, 4, 5, 6));
  const std::string stamp = "03/02/2024 04:05:06";
  TMemo& log = form.Controls().Articles_Memo;
  // Each command in a period of its own: none is held back by the reports'
  // limit.
  std::chrono::steady_clock::time_point now{};
  form.SetReportClock([&now] { return now; });
  for (const TCommand& command : CommandTable()) {
    SCOPED_TRACE(command.Keyword);
    now += CONST_REPORT_SUMMARY_PERIOD;
    capture.Clear();
    log.Clear();
    EXPECT_EQ(Dispatch(form, {command.Keyword, "x", "10.0.0.5"}), "");
    EXPECT_EQ(capture.Errors(), std::vector<std::string>{
                                    "Vorelan_Server.onReceiveArticles : aucun catalogue charge : " +
                                    std::string(command.Keyword)});
    ASSERT_EQ(log.Count(), 2);
    EXPECT_EQ(log.Line(0), "-- " + stamp + " -- ID " + command.Keyword + " MSG x");
    EXPECT_EQ(log.Line(1), "-- " + stamp + " -- Reponse : ");
  }
  // The probe needs no catalogue; an unknown keyword is still only unknown.
  capture.Clear();
  EXPECT_EQ(Dispatch(form, {"test", "", "10.0.0.5"}), "ok");
  EXPECT_EQ(Dispatch(form, {"FOO", "", "10.0.0.5"}), "");
  EXPECT_EQ(capture.Errors(),
            std::vector<std::string>{"Vorelan_Server.onReceiveArticles : Id non reconnu : FOO"});
}

// --- Start-up, the minute's timer, close -------------------------------------

// Each start-up in a harness of its own: a fresh directory, socket and
// timers; Settings replaces ./Data/Parametres.ini.
class FormCreateTest : public ::testing::Test {
 protected:
  static void WriteData(TFormHarness& Harness, const std::string& Settings,
                        bool WithCatalogue = true) {
    Harness.WriteData("Parametres.ini", Settings);
    if (WithCatalogue) Harness.WriteData("Articles.xml", kCatalogue);
  }
  MessageCapture Messages;
};

TEST_F(FormCreateTest, StartsOnTheConfiguredPort) {
  TFormHarness harness;
  WriteData(harness, "[ general ]\r\nArticlesServerPort = 7123 = x\r\n");
  harness.WriteData("NewBarCodes.txt", "3401234567890\r\n3409876543210\r\n");
  std::string reason;
  ASSERT_TRUE(harness.Start(reason, LocalTime(2024, 12, 31, 23, 59, 58))) << reason;
  const TArticles_Form& form = *harness.Form;
  EXPECT_EQ(Articles_Form, &form);
  EXPECT_EQ(form.Controls().Label1.Caption(), "date du lancement : 31/12/2024 23:59:58");
  ASSERT_FALSE(harness.Udp.ListenCalls().empty());
  EXPECT_EQ(harness.Udp.ListenCalls()[0], 7123);
  ASSERT_EQ(form.Controls().Articles_Memo.Count(), 1);
  EXPECT_EQ(form.Controls().Articles_Memo.Line(0), "listening on port 7123");
  EXPECT_EQ(form.Catalogue().AddedBarCodes,
            (std::vector<std::string>{"3401234567890", "3409876543210"}));
  EXPECT_TRUE(Messages.Errors().empty());
}

TEST_F(FormCreateTest, MissingOrNonIntegerPortGivesASystemChosenPort) {
  struct Case {
    std::string ini;
    std::string logged;
  };
  for (const Case& c : {Case{"[general]\nOther=1\n", "listening on port "},
                        Case{"[General]\nArticlesServerPort=7000\n", "listening on port "},
                        Case{"[general]\nArticlesServerPort=+5\n", "listening on port +5"}}) {
    SCOPED_TRACE(c.ini);
    TFormHarness harness;
    WriteData(harness, c.ini);
    Messages.Clear();
    std::string reason;
    ASSERT_TRUE(harness.Start(reason)) << reason;
    ASSERT_FALSE(harness.Udp.ListenCalls().empty());
    EXPECT_EQ(harness.Udp.ListenCalls()[0], 0);
    EXPECT_EQ(harness.Form->Controls().Articles_Memo.Line(0), c.logged);
    EXPECT_FALSE(Messages.Errors().empty());  // the settings reader says why
  }
}

TEST_F(FormCreateTest, PortOutsideTheUdpRangeRefusesToStart) {
  for (const std::string value : {"65536", "-1", "99999999999", "999999999999999999"}) {
    SCOPED_TRACE(value);
    TFormHarness harness;
    WriteData(harness, "[general]\nArticlesServerPort=" + value + "\n");
    std::string reason;
    EXPECT_FALSE(harness.Start(reason));
    EXPECT_NE(reason.find("ArticlesServerPort"), std::string::npos) << reason;
    EXPECT_NE(reason.find(value), std::string::npos) << reason;
    EXPECT_TRUE(harness.Udp.ListenCalls().empty());
  }
  TFormHarness harness;
  WriteData(harness, "[general]\nArticlesServerPort=65535\n");
  std::string reason;
  EXPECT_TRUE(harness.Start(reason)) << reason;
  EXPECT_EQ(harness.Udp.ListenCalls().back(), 65535);
}

TEST_F(FormCreateTest, ListenAddressAndAllowedClientsAreReadFromGeneral) {
  TFormHarness harness;
  WriteData(harness,
            "[general]\nArticlesServerPort=7123\nListenAddress = 127.0.0.2\n"
            "AllowedClients = 10.0.0.0/8 , 127.0.0.1\n");
  std::string reason;
  ASSERT_TRUE(harness.Start(reason)) << reason;
  EXPECT_EQ(harness.Udp.ListenAddresses(), std::vector<std::string>{"127.0.0.2"});
  harness.Udp.Deliver("test", "10.1.2.3", 1);
  harness.Udp.Deliver("test", "192.168.0.1", 1);
  harness.Udp.Deliver("test", "127.0.0.1", 1);
  ASSERT_EQ(harness.Udp.Sent().size(), 2u);
  EXPECT_EQ(harness.Udp.Sent()[1].Address, "127.0.0.1");
  EXPECT_EQ(harness.Form->Communicator()->RefusedDatagrams(), 1u);
  // Both optional: every interface, everyone.
  TFormHarness plain;
  WriteData(plain, "[general]\nArticlesServerPort=7123\n");
  Messages.Clear();
  ASSERT_TRUE(plain.Start(reason)) << reason;
  EXPECT_EQ(plain.Udp.ListenAddresses(), std::vector<std::string>{"0.0.0.0"});
  EXPECT_TRUE(Messages.Warnings().empty());
}

TEST_F(FormCreateTest, AMalformedListenAddressOrAllowedClientsRefusesToStart) {
  struct Case {
    std::string line;
    std::string named;
  };
  for (const Case& c : {Case{"ListenAddress=localhost", "ListenAddress"},
                        Case{"ListenAddress=127.0.0.256", "ListenAddress"},
                        Case{"AllowedClients=10.0.0.1,,10.0.0.2", "AllowedClients"},
                        Case{"AllowedClients=10.0.0.0/40", "AllowedClients"}}) {
    SCOPED_TRACE(c.line);
    TFormHarness harness;
    WriteData(harness, "[general]\nArticlesServerPort=7123\n" + c.line + "\n");
    const auto before = Snapshot(harness.Dir.Path());
    std::string reason;
    EXPECT_FALSE(harness.Start(reason));
    EXPECT_NE(reason.find(c.named), std::string::npos) << reason;
    EXPECT_NE(reason.find(c.line.substr(c.line.find('=') + 1)), std::string::npos) << reason;
    EXPECT_TRUE(harness.Udp.ListenCalls().empty());
    harness.Form->FormClose();
    EXPECT_EQ(Snapshot(harness.Dir.Path()), before);
  }
}

TEST_F(FormCreateTest, UnloadableCatalogueStopsStartUpAndWritesNothing) {
  for (const std::string& catalogue : {std::string(), std::string("<articles><unclosed>")}) {
    SCOPED_TRACE(catalogue);
    TFormHarness harness;
    WriteData(harness, "[general]\nArticlesServerPort=7123\n", false);
    if (!catalogue.empty()) harness.WriteData("Articles.xml", catalogue);
    const auto before = Snapshot(harness.Dir.Path());
    std::string reason;
    EXPECT_FALSE(harness.Start(reason));
    EXPECT_NE(reason.find("./Data/Articles.xml"), std::string::npos) << reason;
    // Only a missing catalogue is one --init would create.
    EXPECT_EQ(reason.find("--init") != std::string::npos, catalogue.empty()) << reason;
    EXPECT_TRUE(harness.Udp.ListenCalls().empty());
    harness.Form->FormClose();
    EXPECT_EQ(Snapshot(harness.Dir.Path()), before);
  }
}

TEST_F(FormCreateTest, TheTimerLeavesTheFileToCheckpointsAndTheCloseRewritesIt) {
  TFormHarness harness;
  WriteData(harness, "[general]\nArticlesServerPort=7123\n");
  std::string reason;
  ASSERT_TRUE(harness.Start(reason)) << reason;
  TArticles_Form& form = *harness.Form;
  // The minute's timer, the window's only one of a minute.
  FakeTimer* const minute = harness.Timers.TimerWithInterval(60000);
  ASSERT_NE(minute, nullptr);
  EXPECT_TRUE(minute->Enabled());

  // Nothing changed since the load: the timer leaves the file alone.
  minute->Fire();
  EXPECT_EQ(ReadWholeFile("Data/Articles.xml"), kCatalogue);

  // A change durable in the log waits there for a checkpoint (its bound, or
  // an hour): the minute's timer does not write it yet.
  form.ScanArticle("3400930000001", true);
  form.EndOfChange();
  harness.RunDisk();
  minute->Fire();
  harness.RunDisk();
  EXPECT_EQ(ReadWholeFile("Data/Articles.xml"), kCatalogue);

  // The fixture is one line without declaration; a checkpoint writes the
  // catalogue's own layout, which starts with the declaration.
  ASSERT_TRUE(form.SaveCatalogue());
  const std::string saved = ReadWholeFile("Data/Articles.xml");
  EXPECT_EQ(saved.rfind("<?xml", 0), 0u) << saved;
  EXPECT_NE(saved.find("DOLIPRANE 500MG CPR 16"), std::string::npos);

  WriteWholeFile("Data/Articles.xml", kCatalogue);
  form.FormClose();
  EXPECT_EQ(ReadWholeFile("Data/Articles.xml"), saved);
  EXPECT_TRUE(form.Catalogue().AddedBarCodes.empty());
}

TEST_F(FormCreateTest, CloseTellsWhetherTheFinalSaveWorkedAndExitLeavesTheCatalogueUnsaved) {
  TFormHarness harness;
  WriteData(harness, "[general]\nArticlesServerPort=7123\n");
  std::string reason;
  ASSERT_TRUE(harness.Start(reason)) << reason;
  TArticles_Form& form = *harness.Form;
  form.Catalogue().Store().Put(Entete("3400930000001") + ".designation=CHANGE");
  // The catalogue's place is taken by a folder: the save cannot replace it.
  fs::remove("Data/Articles.xml");
  fs::create_directories("Data/Articles.xml/occupied");
  form.FormClose();
  EXPECT_FALSE(form.CatalogueSavedAtClose());
  ASSERT_EQ(Messages.Errors().size(), 1u);
  EXPECT_NE(Messages.Errors()[0].find("TXMLDBManager.Save"), std::string::npos);

  // Left to the exit, the store is neither saved again nor there any more.
  fs::remove_all("Data/Articles.xml");
  form.LeaveCatalogueToExit();
  EXPECT_FALSE(form.HasCatalogue());
  EXPECT_FALSE(fs::exists("Data/Articles.xml"));
  EXPECT_EQ(Messages.Errors().size(), 1u);

  TFormHarness saved;
  WriteData(saved, "[general]\nArticlesServerPort=7123\n");
  ASSERT_TRUE(saved.Start(reason)) << reason;
  saved.Form->FormClose();
  EXPECT_TRUE(saved.Form->CatalogueSavedAtClose());
}

// Once the close has begun nothing more is read or answered: a request that
// arrives with the stop would otherwise change what the final save already
// wrote (an edit answered "ok" and lost, a barcode history rewritten short).
TEST_F(FormCreateTest, NoRequestIsHandledOnceTheCloseHasBegun) {
  TFormHarness harness;
  WriteData(harness, "[general]\nArticlesServerPort=7123\n");
  harness.WriteData("NewBarCodes.txt", "3400930000001;111\r\n");
  std::string reason;
  ASSERT_TRUE(harness.Start(reason)) << reason;
  TArticles_Form& form = *harness.Form;
  form.FormClose();
  const auto afterClose = Snapshot(harness.Dir.Path());
  const int logged = form.Controls().Articles_Memo.Count();

  harness.Udp.Deliver("DELETEARTICLE;3400930000001", "10.0.0.5", 4000);
  harness.Udp.Deliver("ADDBARCODE;3400930000001;222", "10.0.0.5", 4000);
  harness.Udp.Deliver("test", "10.0.0.5", 4000);
  harness.Timers.Advance(1000);

  EXPECT_TRUE(harness.Udp.Sent().empty());
  EXPECT_EQ(form.Controls().Articles_Memo.Count(), logged);
  EXPECT_EQ(Snapshot(harness.Dir.Path()), afterClose);
  EXPECT_NE(form.Catalogue().Store().Get(Entete("3400930000001") + ".code", -1), "");
}

// Through the server, the reply of a change leaves once the change is durable
// in the log, deletions included; when the log's sync fails, it is refused
// ("") and the change stays in memory, and in the log once it is written
// again.
TEST_F(FormCreateTest, AChangesReplyLeavesOnceDurableOrRefusedWhenTheLogFails) {
  TFaultyFileSystem faulty;  // outlives the window, which writes at its close
  TFormHarness harness;
  harness.Files = &faulty;
  WriteData(harness, "[general]\nArticlesServerPort=7123\n");
  std::string reason;
  ASSERT_TRUE(harness.Start(reason)) << reason;
  harness.Udp.Deliver("DELETEARTICLE;3400930000001", "10.0.0.5", 4000);
  EXPECT_TRUE(harness.Udp.Sent().empty());
  harness.RunDisk();
  ASSERT_EQ(harness.Udp.Sent().size(), 1u);
  EXPECT_EQ(harness.Udp.Sent()[0].Text, "DELETEARTICLE;ok");
  // In the log, not yet in the file.
  EXPECT_EQ(ScanLog(ReadWholeFile(harness.Dir / "Data/Articles.wal")).Frames.size(), 1u);
  EXPECT_EQ(ReadWholeFile(harness.Dir / "Data/Articles.xml"), kCatalogue);

  harness.Udp.ClearSent();
  Messages.Clear();
  faulty.FailCall(0, OfKind(TCallKind::Sync));
  harness.Udp.Deliver("UPDATEARTICLE;3400930000002;EFFERALGAN 1G CPR;1;2;2;;", "10.0.0.5", 4000);
  harness.RunDisk();
  ASSERT_EQ(harness.Udp.Sent().size(), 1u);
  EXPECT_EQ(harness.Udp.Sent()[0].Text, "UPDATEARTICLE;");
  EXPECT_FALSE(Messages.Errors().empty());
  EXPECT_EQ(harness.Form->BuildArticleInfo("3400930000002").rfind("3400930000002;EFFERALGAN", 0),
            0u);
  harness.Form->FormClose();
  EXPECT_TRUE(harness.Form->CatalogueSavedAtClose());
  EXPECT_NE(ReadWholeFile(harness.Dir / "Data/Articles.xml").find("EFFERALGAN"), std::string::npos);
}

// A change waits in the log for an hour at most: the minute's timer then
// has the file written, the server going on meanwhile.
TEST_F(FormCreateTest, AChangeReachesTheFileWithinTheHour) {
  TFormHarness harness;
  WriteData(harness, "[general]\nArticlesServerPort=7123\n");
  std::string reason;
  ASSERT_TRUE(harness.Start(reason)) << reason;
  harness.Udp.Deliver("DELETEARTICLE;3400930000001", "10.0.0.5", 4000);
  harness.RunDisk();
  for (int minute = 0; minute < 59; ++minute) {
    harness.Timers.Advance(CONST_UPKEEP_INTERVAL_MS);
    harness.RunDisk();
  }
  EXPECT_EQ(ReadWholeFile(harness.Dir / "Data/Articles.xml"), kCatalogue);
  harness.Timers.Advance(2 * CONST_UPKEEP_INTERVAL_MS);
  harness.RunDisk();
  EXPECT_EQ(ReadWholeFile(harness.Dir / "Data/Articles.xml").find("3400930000001"),
            std::string::npos);
  EXPECT_TRUE(ScanLog(ReadWholeFile(harness.Dir / "Data/Articles.wal")).Frames.empty());
}

// The status line says where the server listens, how many articles and
// clients there are, and when the catalogue was last saved, and follows them.
TEST_F(FormCreateTest, TheStatusLineFollowsTheSocketTheEditsAndTheSaves) {
  TFormHarness harness;
  WriteData(harness, "[general]\nArticlesServerPort=7123\nListenAddress=127.0.0.2\n");
  std::string reason;
  ASSERT_TRUE(harness.Start(reason, LocalTime(2024, 2, 3, 4, 5, 6))) << reason;
  const TLabel& status = harness.Form->Controls().Status_Label;
  EXPECT_EQ(status.Caption(),
            "en écoute sur 127.0.0.2:7123 · 1 article · 0 clients · dernier enregistrement : "
            "aucun");

  harness.Udp.Deliver("UPDATEARTICLE;3400930000002;EFFERALGAN 1G CPR;1;2;2;;", "10.0.0.5", 4000);
  harness.Udp.Deliver("INFOARTICLE;3400930000002", "10.0.0.6", 4000);
  harness.Udp.Deliver("INFOARTICLE;3400930000002", "10.0.0.6", 4001);
  harness.RunDisk();
  // Durable, not yet written into the file.
  EXPECT_NE(status.Caption().find("dernier enregistrement : aucun"), std::string::npos)
      << status.Caption();
  ASSERT_TRUE(harness.Form->SaveCatalogue());
  EXPECT_EQ(status.Caption(),
            "en écoute sur 127.0.0.2:7123 · 2 articles · 2 clients · dernier enregistrement : "
            "03/02/2024 04:05:06");

  harness.Udp.Deliver("DELETEARTICLE;3400930000001", "10.0.0.5", 4000);
  harness.RunDisk();
  // Counted each minute, and at each checkpoint.
  harness.Timers.Advance(CONST_UPKEEP_INTERVAL_MS);
  EXPECT_NE(status.Caption().find("· 1 article ·"), std::string::npos) << status.Caption();

  // The socket closed: the line says what the server waits for.
  harness.Udp.SetConnected(false);
  harness.Udp.SetListenSucceeds(false);
  harness.Udp.Deliver("test;", "10.0.0.5", 4000);
  EXPECT_EQ(status.Caption().rfind("en attente du port 127.0.0.2:7123 ·", 0), 0u)
      << status.Caption();
  // Bound again at a retry: the line says so at once.
  harness.Udp.SetListenSucceeds(true);
  harness.Timers.Advance(1000);
  EXPECT_EQ(status.Caption().rfind("en écoute sur 127.0.0.2:7123 ·", 0), 0u) << status.Caption();
}

// A grid or a statistics update moves the progress bar; once the request is
// answered the bar is empty again.
TEST_F(FormCreateTest, TheProgressBarIsEmptyAgainAfterARequest) {
  TFormHarness harness;
  WriteData(harness, "[general]\nArticlesServerPort=7123\n");
  std::string reason;
  ASSERT_TRUE(harness.Start(reason)) << reason;
  const TProgressBar& bar = harness.Form->Controls().ProgressBar1;
  for (const std::string request :
       {"UPDATESTATSARTICLES;3400930000001;1;2;3;4;3400930000001;1;2;3;4", "GRILLEARTICLES;"}) {
    SCOPED_TRACE(request);
    harness.Udp.Deliver(request, "10.0.0.5", 4000);
    EXPECT_GT(bar.Max(), 0);
    EXPECT_EQ(bar.Position(), 0);
  }
}

}  // namespace
}  // namespace vorelan::testing
