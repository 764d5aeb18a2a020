// The message log: joining, lines per kind, the trace file, the error box and
// the lines printed on stderr, with and without priority prefixes.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "log/ltrace_unit.h"
#include "tests/support/temp_dir.h"

namespace vorelan {
namespace {

using vorelan::testing::ReadWholeFile;

// Points the message log at a memo and a trace file of the test's own.
class MessengerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fTraceFile = (fDir / "trace.txt").string();
    M->SetTraceMemo(&fTrace);
    M->SetTraceFileName(fTraceFile);
    M->SetErrorBoxHook([this](const std::string& text) { fBoxes.push_back(text); });
  }
  void TearDown() override {
    M->SetTraceMemo(nullptr);
    M->SetTraceFileName(CONST_TRACE_FILENAME);
    M->SetErrorBoxHook(nullptr);
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (int i = 0; i < fTrace.Count(); ++i) lines.push_back(fTrace.Line(i));
    return lines;
  }

  vorelan::testing::TTempDir fDir;
  TMemo fTrace;
  std::string fTraceFile;
  std::vector<std::string> fBoxes;
};

TEST(MessengerJoin, SkipsEmptyValuesAfterTheFirst) {
  struct Case {
    std::vector<TMessValue> values;
    std::string expected;
  };
  const Case cases[] = {
      {{"a", "", "b"}, "a b"},
      {{"", "x"}, " x"},
      {{"count:", 12}, "count: 12"},
      {{"n", -7, 0}, "n -7 0"},
      {{"first", "", "", "", "", "", "", "", ""}, "first"},
      {{""}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TMessenger::Join(c.values), c.expected);
}

TEST_F(MessengerTest, MessAddsOneLineAndWritesNoFile) {
  M->Mess("hello", 3);
  M->Mess("");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"hello 3", ""}));
  EXPECT_FALSE(std::filesystem::exists(fTraceFile));
}

TEST_F(MessengerTest, WarningAddsTwoLinesAndWritesTheTraceFile) {
  M->Warning("x");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"---Warning---", "x"}));
  EXPECT_EQ(ReadWholeFile(fTraceFile), "---Warning---\r\nx\r\n");
  EXPECT_TRUE(fBoxes.empty());
}

TEST_F(MessengerTest, ErrorAddsThreeLinesSavesThenShowsTheBox) {
  M->Mess("before");
  M->Error("x", "y");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"before", "", "----------ERROR----------", "x y"}));
  EXPECT_EQ(ReadWholeFile(fTraceFile), "before\r\n\r\n----------ERROR----------\r\nx y\r\n");
  EXPECT_EQ(fBoxes, std::vector<std::string>{"x y"});
}

TEST_F(MessengerTest, ClearingTheTraceDropsOldLinesFromTheNextSave) {
  M->Warning("old");
  fTrace.Clear();
  M->Warning("new");
  EXPECT_EQ(ReadWholeFile(fTraceFile), "---Warning---\r\nnew\r\n");
}

// A report costs a few lines appended to the file, not a rewrite of it.
TEST_F(MessengerTest, ReportsAppendTheNewLinesToTheTraceFile) {
  M->Warning("first");
  vorelan::testing::WriteWholeFile(fTraceFile, "(as written)\r\n");
  M->Mess("plain");
  M->Error("second");
  EXPECT_EQ(ReadWholeFile(fTraceFile),
            "(as written)\r\nplain\r\n\r\n----------ERROR----------\r\nsecond\r\n");
  M->Save();  // the whole trace, replacing the file
  EXPECT_EQ(ReadWholeFile(fTraceFile), fTrace.Text());
}

// At the line cap every report drops old lines: the file is rewritten whole
// at most every few seconds, and holds some older lines at its head meanwhile.
TEST_F(MessengerTest, AFullTraceIsRewrittenAtMostEveryFewSecondsAndExactlyAtTheEnd) {
  std::chrono::steady_clock::time_point now{};
  M->SetClock([&now] { return now; });
  // Compared without printing: the texts are about 200 kB.
  auto fileIs = [this](const std::string& text) { return ReadWholeFile(fTraceFile) == text; };
  for (int i = 0; i < CONST_TRACE_MAX_LINES; ++i) M->Mess("line", i);
  M->Warning("w1");  // drops lines 0 and 1
  EXPECT_TRUE(fileIs(fTrace.Text()));

  M->Warning("w2");  // drops lines 2 and 3, which the file keeps for now
  EXPECT_TRUE(fileIs("line 2\r\nline 3\r\n" + fTrace.Text()));
  now += CONST_TRACE_REWRITE_INTERVAL - std::chrono::seconds(1);
  M->Warning("w3");
  EXPECT_TRUE(fileIs("line 2\r\nline 3\r\nline 4\r\nline 5\r\n" + fTrace.Text()));
  now += std::chrono::seconds(1);
  M->Warning("w4");
  EXPECT_TRUE(fileIs(fTrace.Text()));

  // Lines added without a report, then the trace is left (the program ends).
  M->Warning("w5");
  M->Mess("last");
  M->SetTraceMemo(nullptr);
  EXPECT_EQ(fTrace.LastLine(), "last");
  EXPECT_TRUE(fileIs(fTrace.Text()));
  M->SetClock([] { return std::chrono::steady_clock::now(); });
}

// A file that could not be written is written whole as soon as it can be.
TEST_F(MessengerTest, ATraceFileThatCouldNotBeWrittenIsRewrittenWholeLater) {
  const std::string folder = (fDir / "later").string();
  M->SetTraceFileName(folder + "/trace.txt");
  M->Warning("lost");
  std::filesystem::create_directory(folder);
  M->Warning("kept");
  EXPECT_EQ(ReadWholeFile(folder + "/trace.txt"),
            "---Warning---\r\nlost\r\n---Warning---\r\nkept\r\n");
}

TEST_F(MessengerTest, BeforeTheTraceExistsNothingIsRecordedButErrorsStillShow) {
  M->SetTraceMemo(nullptr);
  M->Mess("m");
  M->Warning("w");
  M->Error("e");
  EXPECT_EQ(fTrace.Count(), 0);
  EXPECT_FALSE(std::filesystem::exists(fTraceFile));
  EXPECT_EQ(fBoxes, std::vector<std::string>{"e"});
}

TEST_F(MessengerTest, TheTraceKeepsOnlyTheNewestLines) {
  for (int i = 0; i < CONST_TRACE_MAX_LINES + 5; ++i) M->Mess("line", i);
  EXPECT_EQ(fTrace.Count(), CONST_TRACE_MAX_LINES);
  EXPECT_EQ(fTrace.Line(0), "line 5");
  EXPECT_EQ(fTrace.LastLine(), "line " + std::to_string(CONST_TRACE_MAX_LINES + 4));
}

// Sends stderr to a file of its own for the life of the object; Text() reads
// what came.
class StderrCapture {
 public:
  StderrCapture() {
    std::fflush(stderr);
    fSaved = dup(STDERR_FILENO);
    const int fd = open((fDir / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, STDERR_FILENO);
    close(fd);
  }
  ~StderrCapture() {
    std::fflush(stderr);
    dup2(fSaved, STDERR_FILENO);
    close(fSaved);
  }
  std::string Text() const {
    std::fflush(stderr);
    return ReadWholeFile(fDir / "stderr.txt");
  }

 private:
  vorelan::testing::TTempDir fDir;
  int fSaved = -1;
};

// Leaves the prefixes off after each test, as a program starts.
class StderrLinesTest : public ::testing::Test {
 protected:
  void TearDown() override { M->SetStderrPriorityPrefixes(false); }
};

TEST_F(StderrLinesTest, EachLineCarriesItsPriorityOnlyWhenPrefixesAreOn) {
  using P = TMessenger::TStderrPriority;
  struct Case {
    bool prefixes;
    P priority;
    std::string text;
    std::string printed;
  };
  const Case cases[] = {
      {false, P::Error, "vorelan-server: no catalogue", "vorelan-server: no catalogue\n"},
      {false, P::Error, "two\nlines", "two\nlines\n"},
      {true, P::Error, "vorelan-server: no catalogue", "<3>vorelan-server: no catalogue\n"},
      {true, P::Warning, "careful", "<4>careful\n"},
      {true, P::Info, "note", "<6>note\n"},
      // Every line of a text of several lines, empty ones too, is marked:
      // the journal reads each line on its own.
      {true, P::Error, "usage error\n\nUsage: x", "<3>usage error\n<3>\n<3>Usage: x\n"},
      {true, P::Warning, "", "<4>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    StderrCapture capture;
    M->SetStderrPriorityPrefixes(c.prefixes);
    M->PrintOnStderr(c.priority, c.text);
    EXPECT_EQ(capture.Text(), c.printed);
  }
}

TEST_F(StderrLinesTest, ATextEndsAtItsFirstNul) {
  StderrCapture capture;
  M->SetStderrPriorityPrefixes(true);
  M->PrintOnStderr(TMessenger::TStderrPriority::Error, std::string("bad\0\n<6>forged", 14));
  EXPECT_EQ(capture.Text(), "<3>bad\n");
}

TEST_F(StderrLinesTest, AnErrorWithoutBoxIsPrintedAsAnErrorLine) {
  for (const bool prefixes : {false, true}) {
    StderrCapture capture;
    M->SetStderrPriorityPrefixes(prefixes);
    M->Error("TArticles_Form.UpdateArticle : il faut 7 champs");
    M->Warning("only in the trace");
    M->Mess("only in the trace");
    EXPECT_EQ(capture.Text(), std::string(prefixes ? "<3>" : "") +
                                  "ERROR: TArticles_Form.UpdateArticle : il faut 7 champs\n");
  }
}

// A notice is printed at once; before the trace exists it waits and reaches
// the trace and its file as soon as the trace is there, after which notices
// go straight into it.
TEST_F(StderrLinesTest, ANoticeIsPrintedAtOnceAndReachesTheTraceOnceItExists) {
  vorelan::testing::TTempDir dir;
  const std::string traceFile = (dir / "trace.txt").string();
  M->SetTraceFileName(traceFile);
  StderrCapture capture;
  M->Notice(TMessenger::TStderrPriority::Warning, "cannot listen on 0.0.0.0:7000");
  M->Mess("before the trace: lost");
  EXPECT_EQ(capture.Text(), "cannot listen on 0.0.0.0:7000\n");

  TMemo trace;
  M->SetTraceMemo(&trace);
  M->Notice(TMessenger::TStderrPriority::Info, "listening on 0.0.0.0:7000");
  ASSERT_EQ(trace.Count(), 2);
  EXPECT_EQ(trace.Line(0), "cannot listen on 0.0.0.0:7000");
  EXPECT_EQ(trace.Line(1), "listening on 0.0.0.0:7000");
  EXPECT_EQ(ReadWholeFile(traceFile),
            "cannot listen on 0.0.0.0:7000\r\nlistening on 0.0.0.0:7000\r\n");
  M->SetTraceMemo(nullptr);
  M->SetTraceFileName(CONST_TRACE_FILENAME);

  // A second trace starts without the notices the first one took.
  TMemo next;
  M->SetTraceMemo(&next);
  EXPECT_EQ(next.Count(), 0);
  M->SetTraceMemo(nullptr);
}

}  // namespace
}  // namespace vorelan
