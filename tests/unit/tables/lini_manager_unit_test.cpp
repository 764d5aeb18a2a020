// The settings reader and the settings-line parsing of the toolkit.
#include "tables/lini_manager_unit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/faulty_file_system.h"
#include "tests/support/message_capture.h"
#include "tests/support/temp_dir.h"
#include "text/lstring_manager_unit.h"

namespace vorelan {
namespace {

using testing::MessageCapture;
namespace fs = std::filesystem;

// Tests how a settings file turns into lookups, at two levels: the IniLine tests call the line
// functions of SM directly, and the IniFileTest tests write a file, build a TIniManager on its
// path and ask it for values. The reader takes the file in while it is constructed, so each
// variation writes its content first and then builds a new reader. A lookup that fails answers
// with an empty string, zero or nullopt, and messages collect in fCapture, which is cleared
// between rounds that check them.
const std::string kPortError =
    "Ini_Manager_Unit:TIniManager:GetInt:Can't Find  general ArticlesServerPort";

class IniFileTest : public ::testing::Test {
 protected:
  // The name is fixed, so each call within a test replaces the file of the call before; a reader
  // that needs the earlier content must be built before the next call.
  std::string Write(const std::string& content) {
    const std::string path = (fDir / "Parametres.ini").string();
    testing::WriteWholeFile(path, content);
    return path;
  }

  testing::TTempDir fDir;
  MessageCapture fCapture;
};

TEST(IniLine, ClassifiesAfterTrimmingSpacesOnly) {
  struct Case {
    std::string line;
    std::string type;
  };
  // The order of the checks shows in the mixed lines: "[a=b]" is a section despite its "=", while
  // "[open=1", with no closing bracket, falls through to keyvalue. A tab is not trimmed, so a tab
  // before "[general]" hides the bracket and gives an error.
  const Case cases[] = {
      {"[general]", "section"}, {"  [ general ]  ", "section"},
      {"[a=b]", "section"},     {"[]", "section"},
      {"", "comment"},          {"    ", "comment"},
      {"; port=1", "comment"},  {"'note", "comment"},
      {"  ;x", "comment"},      {"a=b", "keyvalue"},
      {"=", "keyvalue"},        {"[open=1", "keyvalue"},
      {"\t[general]", "error"}, {"plain", "error"},
      {"\t", "error"},          {"[", "error"},
  };
  for (const Case& c : cases) EXPECT_EQ(SM->IniLineGetType(c.line), c.type) << '"' << c.line << '"';
}

TEST(IniLine, ExtractsPartsUntrimmed) {
  EXPECT_EQ(SM->IniLineGetSection("  [ general ] x"), " general ");
  EXPECT_EQ(SM->IniLineGetSection("[a]b]"), "a");
  EXPECT_EQ(SM->IniLineGetSection("no brackets"), "");
  // The key ends at the first "=" and the value at the second, which leaves " 7000 " without the
  // "x". A line with no "=" gives an empty value just as "k=" does, so the value alone does not
  // tell them apart.
  EXPECT_EQ(SM->IniLineGetKey(" ArticlesServerPort = 7000 = x"), " ArticlesServerPort ");
  EXPECT_EQ(SM->IniLineGetValue(" ArticlesServerPort = 7000 = x"), " 7000 ");
  EXPECT_EQ(SM->IniLineGetValue("k=v"), "v");
  EXPECT_EQ(SM->IniLineGetValue("k="), "");
  EXPECT_EQ(SM->IniLineGetKey("=v"), "");
  EXPECT_EQ(SM->IniLineGetKey("novalue"), "");
  EXPECT_EQ(SM->IniLineGetValue("novalue"), "");
}

TEST_F(IniFileTest, ReadsTheMinimalFileWithAnyLineEnds) {
  for (const char* eol : {"\n", "\r\n", "\r"}) {
    fCapture.Clear();
    const std::string path =
        Write(std::string("[general]") + eol + "ArticlesServerPort=7000" + eol);
    TIniManager ini(path);
    EXPECT_EQ(ini.Get("general", "ArticlesServerPort"), "7000");
    EXPECT_EQ(ini.GetInt("general", "ArticlesServerPort"), 7000);
    EXPECT_TRUE(fCapture.Errors().empty());
  }
}

TEST_F(IniFileTest, ParsesSectionsKeysAndValuesAsTheFileFormatSays) {
  const std::string path = Write(
      "Orphan=1\n"  // before any header: ignored
      "[ general ]\n"
      "  ArticlesServerPort = 7000 = x\n"  // the second "=" and after are dropped
      "Empty=\n"                           // empty value: ignored
      " = novalue\n"                       // empty key: ignored
      "; Comment=1\n"
      "garbage line\n"
      "Twice=first\n"
      "Twice=second\n"
      "[ ]\n"  // nameless: discarded with its keys
      "Lost=1\n"
      "[other]\n"
      "Key=v\n");
  TIniManager ini(path);
  EXPECT_EQ(ini.Get("general", "ArticlesServerPort"), "7000");
  EXPECT_EQ(ini.Get("general", "Twice"), "second");
  EXPECT_EQ(ini.Get("general", "Empty"), "");
  EXPECT_EQ(ini.Get("general", "Comment"), "");
  EXPECT_EQ(ini.Get("general", "Lost"), "");
  EXPECT_EQ(ini.Get("other", "Key"), "v");
  EXPECT_EQ(ini.Get("", "Orphan"), "");
  ASSERT_EQ(ini.Sections().GetCount(), 2);
  EXPECT_EQ(ini.Sections().GetItem(0)->Section, "general");
  // Just ArticlesServerPort and Twice: the second Twice replaced the first, and the empty value,
  // the empty key, the comment and the garbage line stored nothing.
  EXPECT_EQ(ini.Sections().GetItem(0)->KeyList.GetCount(), 2);
  EXPECT_TRUE(fCapture.Errors().empty());
}

TEST_F(IniFileTest, SectionLookupFollowsTheSortedOrder) {
  struct Case {
    std::string file;
    std::string section;
    std::string expected;
  };
  // The results fit a search for the first name not below the request in byte order, which is then
  // compared without regard to case. For GENERAL against [general] and [Zeta], G is 71, Z is 90
  // and g is 103: Zeta comes first, does not match, and the lookup ends there.
  const Case cases[] = {
      // keys are case-sensitive
      {"[general]\nARTICLESSERVERPORT=7000\n", "general", ""},
      // upper case sorts before lower case: the lookup passes over it
      {"[General]\nArticlesServerPort=7000\n", "general", ""},
      {"[GENERAL]\nArticlesServerPort=7000\n", "general", ""},
      // a request in upper case finds a lower-case section...
      {"[general]\nArticlesServerPort=7000\n", "GENERAL", "7000"},
      // ...unless another section sorts between them
      {"[general]\nArticlesServerPort=7000\n[Zeta]\nA=1\n", "GENERAL", ""},
      // two sections with one name: only the later one is consulted
      {"[general]\nArticlesServerPort=1\nOnlyFirst=1\n[general]\nArticlesServerPort=2\n", "general",
       "2"},
  };
  for (const Case& c : cases) {
    TIniManager ini(Write(c.file));
    EXPECT_EQ(ini.Get(c.section, "ArticlesServerPort"), c.expected) << c.file;
  }
  // Index 5 is the case with two [general] sections and must be adjusted if cases are inserted
  // before it. OnlyFirst stands only in the earlier section, so the empty answer shows that the
  // two are not merged.
  TIniManager twice(Write(cases[5].file));
  EXPECT_EQ(twice.Get("general", "OnlyFirst"), "");
}

TEST_F(IniFileTest, MissingKeyWarnsMissingSectionIsSilent) {
  TIniManager ini(Write("[general]\nA=1\n"));
  EXPECT_EQ(ini.Get("general", "B"), "");
  EXPECT_EQ(ini.Get("nosuch", "A"), "");
  EXPECT_EQ(fCapture.Warnings(),
            std::vector<std::string>{"TListOfPairOfStrings.getValue: parametre n'existe pas :  B"});
}

TEST_F(IniFileTest, OptionalLookupFindsWhatGetFindsWithoutWarning) {
  TIniManager ini(Write("[general]\nA=1\nC=3\n[Zeta]\nA=z\n"));
  EXPECT_EQ(ini.Find("general", "A"), "1");
  EXPECT_EQ(ini.Find("general", "C"), "3");
  // Zeta sorts between GENERAL and general, so both sides are empty here; the check is that the
  // two calls agree.
  EXPECT_EQ(ini.Find("GENERAL", "A").value_or(""), ini.Get("GENERAL", "A"));
  EXPECT_EQ(ini.Find("general", "B"), std::nullopt);
  EXPECT_EQ(ini.Find("general", "D"), std::nullopt);
  EXPECT_EQ(ini.Find("nosuch", "A"), std::nullopt);
  EXPECT_TRUE(fCapture.Warnings().empty());
}

// A key written with nothing after "=" holds no value (Get and Find pass it
// by), but it is known to be there; the key list names every key written.
TEST_F(IniFileTest, KeysWrittenWithoutValueAreKnownToBeThere) {
  TIniManager ini(Write("[general]\r\nB=\r\nA=1\r\nC =  \r\nB=\r\n[other]\r\nD=\r\n"));
  EXPECT_EQ(ini.Find("general", "B"), std::nullopt);
  EXPECT_EQ(ini.Find("general", "C"), std::nullopt);
  EXPECT_TRUE(ini.HasKeyWithoutValue("general", "B"));
  EXPECT_TRUE(ini.HasKeyWithoutValue("general", "C"));
  EXPECT_FALSE(ini.HasKeyWithoutValue("general", "A"));
  EXPECT_FALSE(ini.HasKeyWithoutValue("general", "D"));
  EXPECT_TRUE(ini.HasKeyWithoutValue("other", "D"));
  // Keys with and without a value are merged in sorted order, not in file order (B, A, C), and B,
  // written twice, is named once.
  EXPECT_EQ(ini.Keys("general"), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(ini.Keys("nosuch"), std::vector<std::string>{});
  EXPECT_TRUE(fCapture.Warnings().empty());
}

TEST_F(IniFileTest, GetIntAcceptsOnlyWellFormed32BitIntegers) {
  struct Case {
    std::string value;
    int32_t expected;
    bool error;
  };
  // The accepted texts are those an integer would be printed as, hence no plus sign, leading zero
  // or "-0". The last two cases have 18 and 19 digits and still fit 64 bits, so parsing into a
  // wider type is not enough: the 32-bit range has to be checked as well.
  const Case cases[] = {
      {"7000", 7000, false},
      {"0", 0, false},
      {"-12", -12, false},
      {"2147483647", INT32_MAX, false},
      {"-2147483648", INT32_MIN, false},
      {"+5", 0, true},
      {"007", 0, true},
      {"5.0", 0, true},
      {"-0", 0, true},
      {"-", 0, true},
      {"12a", 0, true},
      {"2147483648", 0, true},
      {"123456789012345678", 0, true},
      {"1234567890123456789", 0, true},
  };
  for (const Case& c : cases) {
    fCapture.Clear();
    TIniManager ini(Write("[general]\nArticlesServerPort=" + c.value + "\n"));
    EXPECT_EQ(ini.GetInt("general", "ArticlesServerPort"), c.expected) << c.value;
    // A refused value gives 0, as the valid "0" does, so the message is what distinguishes the
    // two.
    if (c.error) {
      EXPECT_EQ(fCapture.Errors(), std::vector<std::string>{kPortError}) << c.value;
    } else {
      EXPECT_TRUE(fCapture.Errors().empty()) << c.value;
    }
  }
}

TEST_F(IniFileTest, AbsentSettingGivesZeroAndTheError) {
  // An empty value is not stored, so to GetInt this key is as absent as one never written.
  TIniManager ini(Write("[general]\nArticlesServerPort=\n"));
  EXPECT_EQ(ini.GetInt("general", "ArticlesServerPort"), 0);
  EXPECT_EQ(fCapture.Errors(), std::vector<std::string>{kPortError});
}

TEST_F(IniFileTest, MissingEmptyOrUnreadableFilesAreReportedAndLeaveTheReaderEmpty) {
  const std::string missing = (fDir / "nothere.ini").string();
  struct Case {
    std::string path;
    std::string error;
  };
  // Write("") runs while this array is built, so the empty file exists before the first round. A
  // directory counts as a bad filename, like a missing file.
  const Case cases[] = {
      {missing, "Ini_Manager_Unit:LoadFromFile:Bad filename :  " + missing},
      {fDir.Path().string(),
       "Ini_Manager_Unit:LoadFromFile:Bad filename :  " + fDir.Path().string()},
      {Write(""), "Ini_Manager_Unit:LoadFromFile:Fichier ini vide"},
  };
  for (const Case& c : cases) {
    fCapture.Clear();
    TIniManager ini(c.path);
    ASSERT_FALSE(fCapture.Errors().empty()) << c.path;
    EXPECT_EQ(fCapture.Errors().front(), c.error);
    EXPECT_EQ(ini.Sections().GetCount(), 0);
    EXPECT_EQ(ini.Get("general", "ArticlesServerPort"), "");
  }
  // A file of one blank line has a line: no "empty" error, just nothing in it.
  fCapture.Clear();
  TIniManager blank(Write("\n"));
  EXPECT_TRUE(fCapture.Errors().empty());
}

// Read through the seam it is given: a file the seam cannot find or read is
// reported as a missing one, and leaves nothing half read.
TEST_F(IniFileTest, ASettingsFileTheSeamFailsToReadIsReportedAsMissing) {
  const std::string path = Write("[general]\r\nArticlesServerPort=7000\r\n");
  testing::TFaultyFileSystem files;
  EXPECT_EQ(TIniManager(path, files).Get("general", "ArticlesServerPort"), "7000");
  for (const testing::TCallKind kind :
       {testing::TCallKind::IdentityOf, testing::TCallKind::OpenForReading,
        testing::TCallKind::ReadAt}) {
    SCOPED_TRACE(testing::KindName(kind));
    fCapture.Clear();
    // Set before the construction, because the reading happens there. The three kinds follow the
    // steps of a load: finding the file, opening it, reading it.
    files.FailCall(0, testing::OfKind(kind));
    const TIniManager ini(path, files);
    EXPECT_EQ(fCapture.Errors(),
              std::vector<std::string>{"Ini_Manager_Unit:LoadFromFile:Bad filename :  " + path});
    EXPECT_EQ(ini.Sections().GetCount(), 0);
  }
}

TEST_F(IniFileTest, BinaryGarbageIsReadWithoutHarm) {
  std::string garbage;
  // 131 is odd, so i * 131 runs through all 256 byte values in each 256 steps, 16 times in all:
  // zero bytes, line ends, brackets and "=" all occur. Messages are not checked; the load only has
  // to end and the lookup to find nothing.
  for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 131) % 256);
  TIniManager ini(Write(garbage));
  EXPECT_EQ(ini.Get("general", "ArticlesServerPort"), "");
}

}  // namespace
}  // namespace vorelan
