// vorelan-server's command line: a table of argument lists, what each asks
// for, and the wrong ones with what is said about them.
#include "app/program/options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vorelan {
namespace {

// The arguments come without the program's name, so the empty list is the server started plainly.
// Each row states the whole result, not just the option it is about, so an option that also sets
// another field fails here.
TEST(ProgramOptions, EachCommandLineAsksForWhatItSays) {
  // Rows fill this struct by position: a field added or moved here means editing each row, and two
  // swapped bools would still compile. In the row for -C x --init, "false, true, false, false"
  // reads as Headless off, Init on, Help off, Version off.
  struct Case {
    std::vector<std::string> Args;
    // nullopt stands for an option that was not given, which is not the same as one given an empty
    // value.
    std::optional<std::string> DataDir;
    bool Headless, Init, Help, Version;
    std::optional<std::string> Maintenance;
  };
  const Case cases[] = {
      {{}, std::nullopt, false, false, false, false, std::nullopt},
      {{"--headless"}, std::nullopt, true, false, false, false, std::nullopt},
      {{"-C", "/srv/v", "--headless"}, "/srv/v", true, false, false, false, std::nullopt},
      {{"--data-dir", "d"}, "d", false, false, false, false, std::nullopt},
      {{"--data-dir=/a b"}, "/a b", false, false, false, false, std::nullopt},
      {{"-C", "x", "--init"}, "x", false, true, false, false, std::nullopt},
      {{"--maintenance", "check"}, std::nullopt, false, false, false, false, "check"},
      {{"--maintenance=stats", "-C", "d"}, "d", false, false, false, false, "stats"},
      {{"--help"}, std::nullopt, false, false, true, false, std::nullopt},
      {{"-h"}, std::nullopt, false, false, true, false, std::nullopt},
      {{"--version"}, std::nullopt, false, false, false, true, std::nullopt},
      // The last -C wins, as a shell user expects of a repeated option.
      {{"-C", "a", "-C", "b"}, "b", false, false, false, false, std::nullopt},
  };
  for (const Case& c : cases) {
    // The arguments joined by spaces name the failing row; the trace is empty for the row without
    // arguments.
    std::string shown;
    for (const std::string& a : c.Args) shown += a + " ";
    SCOPED_TRACE(shown);
    const TOptions o = ParseOptions(c.Args);
    EXPECT_EQ(o.Error, "");
    // Two optionals are equal when both are empty or both hold equal values, so a folder set
    // without -C fails as surely as a wrong one.
    EXPECT_EQ(o.DataDir, c.DataDir);
    EXPECT_EQ(o.Headless, c.Headless);
    EXPECT_EQ(o.Init, c.Init);
    EXPECT_EQ(o.Help, c.Help);
    EXPECT_EQ(o.Version, c.Version);
    EXPECT_EQ(o.Maintenance, c.Maintenance);
  }
}

// Messages are compared whole, so rewording one means changing it here too. They repeat the
// spelling that was typed: -C and --data-dir each name themselves. A missing value and an empty
// one differ: --maintenance alone needs an operation, while --maintenance= names the unknown
// operation ''. Unlike -C, a repeated --maintenance is refused, even with the same value.
TEST(ProgramOptions, AWrongCommandLineSaysWhatIsWrong) {
  const struct {
    std::vector<std::string> Args;
    std::string Error;
  } cases[] = {
      {{"-C"}, "-C needs a directory"},
      {{"--headless", "--data-dir"}, "--data-dir needs a directory"},
      {{"--maintenance"}, "--maintenance needs one of check, listing, stock or stats"},
      {{"--maintenance", "repair"},
       "unknown maintenance operation 'repair' (expected check, listing, stock, stats, as-of, "
       "journal-check or undo)"},
      {{"--maintenance="},
       "unknown maintenance operation '' (expected check, listing, stock, stats, as-of, "
       "journal-check or undo)"},
      {{"--port", "7000"}, "unknown option '--port'"},
      {{"--headless", "extra"}, "unknown option 'extra'"},
      // One thing at a time.
      {{"--init", "--maintenance", "check"},
       "--init and --maintenance cannot be asked for together"},
      {{"--maintenance=stock", "-C", "d", "--init"},
       "--init and --maintenance cannot be asked for together"},
      {{"--maintenance", "check", "--maintenance", "listing"}, "--maintenance is given twice"},
      {{"--maintenance=check", "--maintenance=check"}, "--maintenance is given twice"},
      // The history's runs and their own arguments.
      {{"--maintenance", "as-of", "2024-03-11 10:00:00"},
       "--maintenance as-of needs a moment and a file"},
      {{"--maintenance=as-of"}, "--maintenance as-of needs a moment and a file"},
      {{"--maintenance", "undo", "--since", "2024-03-11 10:00:00"},
       "--maintenance undo needs --source SOURCE and --since \"YYYY-MM-DD HH:MM:SS\""},
      {{"--maintenance", "undo", "--source"}, "--source needs a value"},
      {{"--maintenance", "check", "--apply"},
       "--source, --since and --apply go with --maintenance undo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Error);
    // Only Error is looked at: what the other fields hold after a refusal is not fixed by this
    // test.
    EXPECT_EQ(ParseOptions(c.Args).Error, c.Error);
  }
}

TEST(ProgramOptions, TheHistoryRunsTakeTheirArguments) {
  const TOptions asOf = ParseOptions({"--maintenance", "as-of", "2024-03-11 10:00:00", "old.xml"});
  EXPECT_EQ(asOf.Error, "");
  // The moment is kept as the text typed, in one argument with its space.
  EXPECT_EQ(asOf.AsOfMoment, "2024-03-11 10:00:00");
  // Named from where the command is typed: -C changes the folder after.
  EXPECT_EQ(asOf.AsOfFile, (std::filesystem::current_path() / "old.xml").string());
  const TOptions undo = ParseOptions({"-C", "d", "--maintenance", "undo", "--source",
                                      "192.168.1.30", "--since", "2024-03-11 14:00:00", "--apply"});
  EXPECT_EQ(undo.Error, "");
  // Maintenance is optional: comparing it with a plain string also fails when it is empty.
  EXPECT_EQ(undo.Maintenance, "undo");
  EXPECT_EQ(undo.UndoSource, "192.168.1.30");
  EXPECT_EQ(undo.UndoSince, "2024-03-11 14:00:00");
  EXPECT_TRUE(undo.UndoApply);
}

// The list is kept by hand: a new option is checked only once its text is added here. Each entry
// must appear exactly as spelled, but may stand anywhere in the usage.
TEST(ProgramOptions, TheUsageNamesEveryOption) {
  const std::string usage = UsageText();
  for (const char* option : {"-C, --data-dir DIR", "--headless", "--init", "--maintenance M",
                             "--maintenance as-of", "--maintenance journal-check",
                             "--maintenance undo", "--help", "--version", "Exit status:"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
  // With its last line ended, whatever the terminal shows next starts on a line of its own.
  EXPECT_EQ(usage.back(), '\n');
}

}  // namespace
}  // namespace vorelan
