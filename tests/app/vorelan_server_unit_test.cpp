// The main window's logic without Qt: the request log written by the
// dispatcher, and the effects of start-up, the save timer and close.
#include "app/vorelan_server_unit.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/vorelan_server_dispatcher.h"
#include "log/ltrace_unit.h"
#include "tests/app/article_form_fixture.h"
#include "tests/app/fake_platform.h"
#include "tests/support/message_capture.h"

namespace vorelan {
namespace {

namespace fs = std::filesystem;
using testing_app::LocalTime;
using testing_app::ReadWholeFile;
using testing_app::TFakeTimerFactory;
using testing_app::TFakeUdp;
using testing_app::WriteWholeFile;

// Captures the message log for one test and restores it afterwards.
class TCapturedLog {
 public:
  // M outlives this object and keeps pointers into it, to Trace and, through the hook's this, to
  // Errors. The object must therefore stay where it was built until its destructor runs.
  explicit TCapturedLog(const fs::path& traceFile) {
    M->SetTraceMemo(&Trace);
    M->SetTraceFileName(traceFile.string());
    M->SetErrorBoxHook([this](const std::string& text) { Errors.push_back(text); });
  }
  ~TCapturedLog() {
    // A destructor's body runs before the members are destroyed, so M lets go of Trace and Errors
    // while both still exist.
    M->SetTraceMemo(nullptr);
    M->SetTraceFileName(CONST_TRACE_FILENAME);
    M->SetErrorBoxHook(nullptr);
  }
  TMemo Trace;
  std::vector<std::string> Errors;
};

// A working directory of its own, entered for the test and left afterwards,
// since the server reads and writes relative to it.
class TWorkDir {
 public:
  TWorkDir() {
    // mkdtemp writes the chosen name over the X's in place, so this has to be a writable array,
    // not a pointer to a literal.
    char pattern[] = "/tmp/vorelan-app-test-XXXXXX";
    Path = mkdtemp(pattern);
    // Read before the change of directory, or there would be nothing to go back to.
    fPrevious = fs::current_path();
    fs::current_path(Path);
  }
  ~TWorkDir() {
    // Leave first, then delete: otherwise the process would be left standing in a directory that
    // no longer exists, and relative paths in later tests would fail.
    fs::current_path(fPrevious);
    // With an error_code, remove_all reports a failed removal instead of throwing, which would end
    // the program from inside a destructor.
    std::error_code ignored;
    fs::remove_all(Path, ignored);
  }
  // Every file under the directory with its size and content, to prove that
  // nothing was written.
  std::vector<std::pair<std::string, std::string>> Snapshot() const {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : fs::recursive_directory_iterator(Path)) {
      // A directory gets a marker in place of content, so even a new empty directory makes two
      // snapshots differ.
      files.emplace_back(entry.path().string(),
                         entry.is_regular_file() ? ReadWholeFile(entry.path()) : "<dir>");
    }
    // The iterator gives entries in no specified order; sorting lets two snapshots be compared
    // with ==.
    std::sort(files.begin(), files.end());
    return files;
  }
  fs::path Path;

 private:
  fs::path fPrevious;
};

// Keep this text without an XML declaration: the save test recognises a rewritten file by the
// declaration at its start.
constexpr const char* kCatalogue =
    "<catalogue><articles><article code=\"3400930000001\"><code>3400930000001</code>"
    "<designation>DOLIPRANE 500MG CPR 16</designation></article></articles></catalogue>";

// Paths are relative, so a TWorkDir must already be in place. Calling it again is fine, as
// create_directories accepts an existing Data. Without withCatalogue an Articles.xml from an
// earlier call stays where it is.
void WriteData(const std::string& ini, bool withCatalogue = true) {
  fs::create_directories("Data");
  WriteWholeFile("Data/Parametres.ini", ini);
  if (withCatalogue) WriteWholeFile("Data/Articles.xml", kCatalogue);
}

// --- The request log ---------------------------------------------------------

// The window started on a one-article catalogue, its request log emptied and
// its clock set, so each test reads only the lines its requests add.
class DispatcherTest : public testing_app::ArticleFormTest {
 protected:
  void SetUp() override {
    Start(kCatalogue);
    Form->Clock.SetFixed(LocalTime(2024, 2, 3, 4, 5, 6));
    // Emptied after Start, so that lines logged during start-up do not shift the counts and
    // indexes the tests expect.
    Requests().Clear();
  }
  TMemo& Requests() { return Form->Controls.Articles_Memo; }

  // The clock set in SetUp, written day/month/year. The two must change together; day, month,
  // hour, minute and second all differ, so swapped fields would show.
  const std::string Stamp = "03/02/2024 04:05:06";
};

TEST_F(DispatcherTest, ProbeLineGrowsByOneDashUpToHundredCharactersThenStartsAgain) {
  EXPECT_EQ(OnReceiveArticles("test", "", "10.0.0.5"), "ok");
  const std::string first = "TEST - " + Stamp + " - IP 10.0.0.5 ";
  ASSERT_EQ(Requests().Count(), 1);
  EXPECT_EQ(Requests().Line(0), first);

  // The message differs from the first probe's, yet the same line grows: a probe's message plays
  // no part in the log.
  EXPECT_EQ(OnReceiveArticles("test", "ignored", "10.0.0.5"), "ok");
  ASSERT_EQ(Requests().Count(), 1);
  EXPECT_EQ(Requests().Line(0), first + "-");

  // The line keeps growing until it is 100 characters long; the next probe
  // starts a new line.
  while (Requests().Count() == 1) OnReceiveArticles("test", "", "10.0.0.5");
  // The first line is 41 characters: 7 for "TEST - ", 19 for the stamp, 15 for the address part.
  // That leaves room for 59 dashes, and the 61st probe in all opens the second line.
  EXPECT_EQ(Requests().Line(0), first + std::string(100 - first.size(), '-'));
  EXPECT_EQ(Requests().Line(1), first);
  EXPECT_TRUE(Errors.empty());
}

TEST_F(DispatcherTest, ProbeAfterAnotherRequestStartsItsOwnLine) {
  OnReceiveArticles("RECHERCHEARTICLE", "x", "10.0.0.5");
  OnReceiveArticles("test", "", "10.0.0.6");
  // The search logs two lines, request and reply, so the probe's line is the third. It cannot
  // extend the line before it, which is a reply.
  ASSERT_EQ(Requests().Count(), 3);
  EXPECT_EQ(Requests().Line(2), "TEST - " + Stamp + " - IP 10.0.0.6 ");
}

TEST_F(DispatcherTest, UnknownKeywordIsReportedAndAnswersEmpty) {
  // The comparison is exact: "TEST" is not the probe keyword.
  for (const std::string id : {"FOO", "TEST", "grillearticles", ""}) {
    SCOPED_TRACE(id);
    // Both logs are emptied on each pass, so the counts below belong to one keyword alone.
    Requests().Clear();
    Errors.clear();
    EXPECT_EQ(OnReceiveArticles(id, "x", "10.0.0.5"), "");
    ASSERT_EQ(Requests().Count(), 2);
    // An empty keyword still gets its line, with two spaces between ID and MSG.
    EXPECT_EQ(Requests().Line(0), "-- " + Stamp + " -- ID " + id + " MSG x");
    EXPECT_EQ(Requests().Line(1), "-- " + Stamp + " -- Reponse : ");
    // The space before the keyword goes when the keyword is empty, so the text then ends at the
    // colon.
    const std::string error = "Vorelan_Server.onReceiveArticles : Id non reconnu :" +
                              (id.empty() ? std::string() : " " + id);
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0], error);
    EXPECT_EQ(Trace.LastLine(), error);
  }
}

TEST_F(DispatcherTest, TheTableHoldsEveryKeywordOnceInOrder) {
  const std::vector<std::string> expected = {"GRILLEARTICLES",
                                             "UPDATEGRILLEARTICLES",
                                             "GRILLEARTICLESTELSUN",
                                             "UPDATEGRILLEARTICLESTELSUN",
                                             "GRILLEARTICLESORVINE",
                                             "GRILLEARTICLESSITE",
                                             "INFOARTICLE",
                                             "UPDATEARTICLE",
                                             "DELETEARTICLE",
                                             "RECHERCHEARTICLE",
                                             "ADDBARCODE",
                                             "ADDCIP13",
                                             "UPDATESTATSARTICLES",
                                             "STATSARTICLES",
                                             "ARTICLESCAN",
                                             "ARTICLESCANSTOCK",
                                             "GRILLESTOCK",
                                             "REAFFECTATIONSTOCK",
                                             "GRILLEARTICLESPOUREXTRACTEUR"};
  std::vector<std::string> keywords;
  for (const TCommand& command : CommandTable()) {
    keywords.push_back(command.Keyword);
    // The lookup must return the address of the table's own entry, not a copy. Since it gives one
    // address per keyword, a keyword listed twice would fail here for one of its entries.
    EXPECT_EQ(FindCommand(command.Keyword), &command) << command.Keyword;
    Errors.clear();
    OnReceiveArticles(command.Keyword, "", "10.0.0.5");
    // With an empty message a command may well report errors of its own. Only those of
    // onReceiveArticles are ruled out, which would mean that the dispatcher did not accept the
    // keyword.
    for (const std::string& error : Errors) {
      EXPECT_EQ(error.find("onReceiveArticles"), std::string::npos) << command.Keyword << error;
    }
  }
  EXPECT_EQ(keywords, expected);
  // The probe is answered outside the table, so looking it up finds nothing.
  EXPECT_EQ(FindCommand("test"), nullptr);
}

TEST_F(DispatcherTest, ReplyLineIsCutAfterTwoHundredCharacters) {
  struct Case {
    size_t size;
    std::string prefix;
    size_t logged;
  };
  // The cases sit on both sides of the limit: 200 characters are logged whole, while 201 change
  // the label to "Debut de Reponse" and lose the last one.
  for (const Case& c :
       {Case{0, " -- Reponse : ", 0}, Case{200, " -- Reponse : ", 200},
        Case{201, " -- Debut de Reponse : ", 200}, Case{50000, " -- Debut de Reponse : ", 200}}) {
    SCOPED_TRACE(c.size);
    std::string pattern;
    // Running letters show which part was kept, where one repeated letter would not: the 200th
    // character is 'r' and the first one dropped is 's'.
    for (size_t i = 0; i < c.size; ++i) pattern += static_cast<char>('a' + i % 26);
    // This command echoes its message, which lets the test choose the reply's length. The caller
    // gets the whole reply; only the log is cut.
    EXPECT_EQ(OnReceiveArticles("RECHERCHEARTICLE", pattern, "10.0.0.5"), pattern);
    EXPECT_EQ(Requests().LastLine(), "-- " + Stamp + c.prefix + pattern.substr(0, c.logged));
  }
}

TEST_F(DispatcherTest, LogIsKeptUnderTwoThousandLines) {
  // 1998 lines plus the two of one request make exactly 2000.
  for (int i = 0; i < 1998; ++i) Requests().Add("old " + std::to_string(i));
  OnReceiveArticles("RECHERCHEARTICLE", "a", "10.0.0.5");
  EXPECT_EQ(Requests().Count(), 2000);  // at the limit: nothing removed
  OnReceiveArticles("RECHERCHEARTICLE", "b", "10.0.0.5");
  EXPECT_EQ(Requests().Count(), 1999);  // over it: back to one under
  // The second request brings the log to 2002 lines, and coming down to 1999 drops the three
  // oldest, "old 0" to "old 2".
  EXPECT_EQ(Requests().Line(0), "old 3");
  EXPECT_EQ(Requests().LastLine(), "-- " + Stamp + " -- Reponse : b");
}

TEST_F(DispatcherTest, ClearButtonEmptiesTheLog) {
  OnReceiveArticles("RECHERCHEARTICLE", "a", "10.0.0.5");
  Form->Controls.Button2.Click();
  EXPECT_EQ(Requests().Count(), 0);
}

// Start-up refuses to serve without a catalogue; a window that has none
// still logs each request, runs no operation and answers it "".
TEST(DispatchWithoutCatalogue, NoOperationRunsAndEachRequestIsReportedAndAnsweredEmpty) {
  testing::MessageCapture capture;
  testing_app::TFakeUdp udp;
  testing_app::TFakeTimerFactory timers;
  // Built but never started: without FormCreate no catalogue is loaded. The form uses udp and
  // timers, so they are declared first and destroyed after it.
  TArticles_Form form(&udp, timers);
  form.Clock.SetFixed(LocalTime(2024, 2, 3, 4, 5, 6));
  const std::string stamp = "03/02/2024 04:05:06";
  TMemo& log = form.Controls.Articles_Memo;
  for (const TCommand& command : CommandTable()) {
    SCOPED_TRACE(command.Keyword);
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
  // Only one error for the two calls, so the probe reported nothing.
  EXPECT_EQ(capture.Errors(),
            std::vector<std::string>{"Vorelan_Server.onReceiveArticles : Id non reconnu : FOO"});
}

// --- Start-up, save timer, close ---------------------------------------------

class FormCreateTest : public ::testing::Test {
 protected:
  // The trace file lies outside Dir, so writing to it cannot disturb the snapshots that prove
  // nothing was written.
  FormCreateTest() : Log(fs::temp_directory_path() / "vorelan-formcreate-trace.txt") {}
  // Declared first, so the directory is entered before the other members are built and removed
  // only after they are gone.
  TWorkDir Dir;
  TCapturedLog Log;
  TFakeUdp Udp;
  TFakeTimerFactory Timers;
};

TEST_F(FormCreateTest, StartsOnTheConfiguredPort) {
  // Written untidily on purpose of the check: spaces around the section name are ignored, and the
  // value ends before the second "=", giving 7123.
  WriteData("[ general ]\r\nArticlesServerPort = 7123 = x\r\n");
  WriteWholeFile("Data/NewBarCodes.txt", "3401234567890\r\n3409876543210\r\n");
  TArticles_Form form(&Udp, Timers);
  // Set before FormCreate, which puts the launch time in the caption.
  form.Clock.SetFixed(LocalTime(2024, 12, 31, 23, 59, 58));
  std::string reason;
  ASSERT_TRUE(form.FormCreate(reason)) << reason;
  EXPECT_EQ(Articles_Form, &form);
  EXPECT_EQ(form.Controls.Label1.Caption(), "date du lancement : 31/12/2024 23:59:58");
  ASSERT_FALSE(Udp.ListenedPorts.empty());
  EXPECT_EQ(Udp.ListenedPorts[0], 7123);
  ASSERT_EQ(form.Controls.Articles_Memo.Count(), 1);
  EXPECT_EQ(form.Controls.Articles_Memo.Line(0), "listening on port 7123");
  EXPECT_EQ(form.AddedBarCodes, (std::vector<std::string>{"3401234567890", "3409876543210"}));
  EXPECT_TRUE(Log.Errors.empty());
}

TEST_F(FormCreateTest, MissingOrNonIntegerPortGivesASystemChosenPort) {
  struct Case {
    std::string ini;
    std::string logged;
  };
  // In turn: no port key, a section name in the wrong case, a key in the wrong case, and a signed
  // value, which does not count as an integer. Names are thus matched with their case.
  for (const Case& c : {Case{"[general]\nOther=1\n", "listening on port "},
                        Case{"[General]\nArticlesServerPort=7000\n", "listening on port "},
                        Case{"[general]\nARTICLESSERVERPORT=7000\n", "listening on port "},
                        Case{"[general]\nArticlesServerPort=+5\n", "listening on port +5"}}) {
    SCOPED_TRACE(c.ini);
    WriteData(c.ini);
    Udp.ListenedPorts.clear();
    Log.Errors.clear();
    TArticles_Form form(&Udp, Timers);
    std::string reason;
    ASSERT_TRUE(form.FormCreate(reason)) << reason;
    ASSERT_FALSE(Udp.ListenedPorts.empty());
    // Port 0 asks the system to pick a free port. The log line shows the setting's text as read,
    // empty or "+5", not the port obtained.
    EXPECT_EQ(Udp.ListenedPorts[0], 0);
    EXPECT_EQ(form.Controls.Articles_Memo.Line(0), c.logged);
    EXPECT_FALSE(Log.Errors.empty());  // the settings reader says why
  }
}

TEST_F(FormCreateTest, PortOutsideTheUdpRangeRefusesToStart) {
  // Integers out of range are refused, unlike the non-integers above, which fall back to 0. The
  // check needs the full value: 65536 cut to 16 bits would be 0 and pass for a system-chosen port.
  for (const std::string value : {"65536", "-1", "99999999999", "999999999999999999"}) {
    SCOPED_TRACE(value);
    WriteData("[general]\nArticlesServerPort=" + value + "\n");
    // Udp is shared by all passes, so its record is cleared for the check that nothing listened.
    Udp.ListenedPorts.clear();
    TArticles_Form form(&Udp, Timers);
    std::string reason;
    EXPECT_FALSE(form.FormCreate(reason));
    EXPECT_NE(reason.find("ArticlesServerPort"), std::string::npos) << reason;
    EXPECT_NE(reason.find(value), std::string::npos) << reason;
    EXPECT_TRUE(Udp.ListenedPorts.empty());
  }
  // The highest valid port, one below the first refused value.
  WriteData("[general]\nArticlesServerPort=65535\n");
  TArticles_Form form(&Udp, Timers);
  std::string reason;
  EXPECT_TRUE(form.FormCreate(reason)) << reason;
  EXPECT_EQ(Udp.ListenedPorts.back(), 65535);
}

TEST_F(FormCreateTest, UnloadableCatalogueStopsStartUpAndWritesNothing) {
  // The empty string stands for no file at all, the other for XML that breaks off.
  for (const std::string& catalogue : {std::string(), std::string("<articles><unclosed>")}) {
    SCOPED_TRACE(catalogue);
    fs::remove_all("Data");
    WriteData("[general]\nArticlesServerPort=7123\n", false);
    if (!catalogue.empty()) WriteWholeFile("Data/Articles.xml", catalogue);
    // Taken once the inputs are in place and before the form exists, so whatever the form writes
    // shows as a difference.
    const auto before = Dir.Snapshot();
    TArticles_Form form(&Udp, Timers);
    std::string reason;
    EXPECT_FALSE(form.FormCreate(reason));
    EXPECT_NE(reason.find("./Data/Articles.xml"), std::string::npos) << reason;
    EXPECT_TRUE(Udp.ListenedPorts.empty());
    // Closing normally saves the catalogue. After a failed start it must not, or it would replace
    // the unreadable file or create one where there was none.
    form.FormClose();
    EXPECT_EQ(Dir.Snapshot(), before);
  }
}

TEST_F(FormCreateTest, SaveTimerAndCloseRewriteTheCatalogue) {
  WriteData("[general]\nArticlesServerPort=7123\n");
  TArticles_Form form(&Udp, Timers);
  std::string reason;
  ASSERT_TRUE(form.FormCreate(reason)) << reason;
  ASSERT_FALSE(form.Timer2 == nullptr);
  EXPECT_EQ(form.Timer2->Interval(), 60000);
  EXPECT_TRUE(form.Timer2->Enabled());

  // The fixture is one line without declaration; a save writes the
  // catalogue's own layout, which starts with the declaration.
  static_cast<testing_app::TFakeTimer*>(form.Timer2.get())->Fire();
  // Read straight after Fire, so the save has to be complete when the timer's handler returns.
  const std::string saved = ReadWholeFile("Data/Articles.xml");
  EXPECT_EQ(saved.rfind("<?xml", 0), 0u) << saved;
  EXPECT_NE(saved.find("DOLIPRANE 500MG CPR 16"), std::string::npos);

  // The fixture is put back so that the close has to write the file itself; with no edits in
  // between, it must give the same bytes as the timer's save.
  WriteWholeFile("Data/Articles.xml", kCatalogue);
  form.FormClose();
  EXPECT_EQ(ReadWholeFile("Data/Articles.xml"), saved);
  EXPECT_TRUE(form.AddedBarCodes.empty());
}

}  // namespace
}  // namespace vorelan
