// The message log: joining, lines per kind, the trace file and the error box.
#include <gtest/gtest.h>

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

TEST_F(MessengerTest, WarningAddsTwoLinesAndRewritesTheTraceFile) {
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

}  // namespace
}  // namespace vorelan
