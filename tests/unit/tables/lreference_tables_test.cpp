// The reference lists read from ".db" tables, as the typed checks use them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tables/lreference_tables.h"
#include "tests/support/message_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/type_cases.h"
#include "text/lstring_manager_unit.h"

namespace vorelan {
namespace {

using testing::ExpectAll;

// Runs the look-ups in a temporary working directory, with or without the
// table files, on a fresh list source each test, so each test opens the
// tables afresh.
class ReferenceTables : public ::testing::Test {
 protected:
  // The table paths are relative and resolve inside fDir, which is made the current directory. The
  // four entries stand in the order of the list numbers: countries, FCFA countries, psychotropes,
  // stupefiants.
  void SetUp() override {
    SM->SetReferenceLists(std::make_unique<TDatabaseReferenceLists>(TReferenceTableSources{{
        {"./Data/Pays.db", "Nom Pays"},
        {"./Data/PaysFCFA.db", "Nom Pays"},
        {"./Data/Psychotropes.db", "Cip"},
        {"./Data/Stupefiants.db", "Cip"},
    }}));
  }
  // SM is shared beyond this test, so the source has to be taken out again, or later tests would
  // still consult these tables.
  void TearDown() override { SM->SetReferenceLists(nullptr); }
  // Call it before the first look-up: a table found missing is not opened again.
  void InstallTables() {
    std::filesystem::copy(std::string(VORELAN_FIXTURES_DIR) + "/db/Data", fDir / "Data");
  }

  testing::MessageCapture capture;
  testing::TTempDir fDir{testing::TDirUse::AsCurrent};
};

TEST_F(ReferenceTables, LooksUpUpperCasedValuesAsWholeEntries) {
  InstallTables();
  // "FRANC" fails because the whole entry must match. 3400935955833 is a valid code and also a
  // listed psychotrope, so tsNotCipOrPsy holds through its second part; 1234567890125 is valid and
  // not listed, so both parts fail.
  ExpectAll({
      {"france", tsCountryName, true},
      {" France ", tsCountryName, true},
      {"FRANC", tsCountryName, false},
      {"ALLEMAGNE", tsCountryName, false},
      {"royaume-uni", tsCountryName, true},
      {"FRAN.E", tsCountryName, true},  // the value acts as a pattern
      {"(", tsCountryName, false},      // and a broken pattern finds nothing
      {"", tsCountryName, false},
      {"", tsCountryNameOrEmpty, true},
      {"BELGIQUE", tsCountryNameOrEmpty, true},
      {"ITALIE", tsNotCountryNameNotEmpty, true},
      {"", tsNotCountryNameNotEmpty, false},
      {"ITALIE", tsNotCountryName, true},
      {"FRANCE", tsNotCountryName, false},
      {"senegal", tsPaysWithFCFA, true},
      {"FRANCE", tsPaysWithFCFA, false},
      {"3400935955833", tsPsychotrope, true},
      {"1234567890125", tsPsychotrope, false},
      {"3400935955833", tsCipNotPsy, false},
      {"1234567890125", tsCipNotPsy, true},
      {"3400935955833", tsNotCipOrPsy, true},
      {"1234567890125", tsNotCipOrPsy, false},
      {"abc", tsNotCipOrPsy, true},
      {"3400935955833", tsNotCipNotEmptyOrPsy, true},
      {"", tsNotCipNotEmptyOrPsy, false},
      {"3400930000001", tsStupefiant, true},
      {"1234562", tsStupefiant, false},
      {"", tsStupefiantOrEmpty, true},
  });
  EXPECT_TRUE(capture.Errors().empty());
}

TEST_F(ReferenceTables, TablesAreReadOnceAndKept) {
  InstallTables();
  EXPECT_TRUE(SM->CheckType("FRANCE", tsCountryName));
  // Replaces the file after its first use. The old country is still found and the new one is not,
  // so the answers come from memory.
  testing::WriteWholeFile(fDir / "Data" / "Pays.db", "Nom Pays\r\nITALIE\r\n");
  EXPECT_TRUE(SM->CheckType("FRANCE", tsCountryName));
  EXPECT_FALSE(SM->CheckType("ITALIE", tsCountryName));
}

TEST_F(ReferenceTables, MissingTableIsReportedOnceOpenedAndNeverReopened) {
  EXPECT_FALSE(SM->CheckType("FRANCE", tsCountryName));
  EXPECT_FALSE(SM->CheckType("FRANCE", tsCountryName));
  const std::string noField = "TMyDatabase.GetFieldPos:impossible de trouver le champ Nom Pays";
  // The first look-up opens the table and reports the bad file name. The empty table is kept and
  // has no column, so both look-ups report the missing field: three messages for two calls.
  EXPECT_EQ(capture.Errors(), (std::vector<std::string>{
                                  "LDatabase_Unit:TMyDatabase.Create : bad filename ./Data/Pays.db",
                                  noField, noField}));
}

TEST_F(ReferenceTables, LaterPartsOfARuleAreNotEvaluatedOnceDecided) {
  // No table here: a look-up would be reported.
  EXPECT_FALSE(SM->CheckType("abc", tsCipNotPsy));
  // "abc" is not a valid code, which settles all three rules in their first part: false where a
  // code is required, true where its absence is enough.
  EXPECT_TRUE(SM->CheckType("abc", tsNotCipOrPsy));
  EXPECT_TRUE(SM->CheckType("abc", tsNotCipNotEmptyOrPsy));
  EXPECT_TRUE(capture.Errors().empty());
}

}  // namespace
}  // namespace vorelan
