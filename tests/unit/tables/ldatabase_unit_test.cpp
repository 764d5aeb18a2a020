// The reference table: loading, the six query modes and the reported errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "log/ltrace_unit.h"
#include "tables/ldatabase_unit.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/message_capture.h"
#include "tests/support/temp_dir.h"

namespace vorelan {
namespace {

// Loads small tables from files and checks which records a query finds, in what order, and which
// messages a bad request leaves behind. A query keeps its result inside the table, so each check
// reads it back before the next query replaces it. Errors are collected by a MessageCapture, which
// is declared before the table because loading can already report. The KeysTable tests each get
// their own instance of one table, while the TMyDatabaseFiles tests vary the file itself.
const std::string kDbDir = std::string(VORELAN_FIXTURES_DIR) + "/db/";

std::vector<int> Results(const TMyDatabase& db) { return db.QueryResults(); }

std::vector<int> Sorted(std::vector<int> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// keys.db, records in file order:
//   0 ABC;first;1   1 ABCD;second;2   2 ABC;third;3   3 A;fourth (short line)
//   4 ABXY;fifth;5;extra;more (long line)   5 (empty line)
//   6 ABCE;Ligne 1\nLigne 2;10
class KeysTable : public ::testing::Test {
 protected:
  // Members are built in declaration order: with the capture first, messages from loading db are
  // collected too, and the checks for an empty error list cover them.
  testing::MessageCapture capture;
  TMyDatabase db{kDbDir + "keys.db"};
};

TEST_F(KeysTable, LoadsHeaderRecordsAndShortOrLongLines) {
  EXPECT_EQ(db.FileName(), kDbDir + "keys.db");
  EXPECT_EQ(db.FieldNames(), (std::vector<std::string>{"Code", "Nom", "Prix"}));
  EXPECT_EQ(db.DataFieldCount(), 3);
  EXPECT_EQ(db.DataCountWithDeleted(), 7);
  // The arguments are field, then record: this is Code of record 3, and (2, 3) below is its absent
  // Prix.
  EXPECT_EQ(db.DBGetString(0, 3), "A");
  EXPECT_EQ(db.DBGetString(2, 3), "");   // missing value
  EXPECT_EQ(db.DBGetString(2, 4), "5");  // extra values ignored
  EXPECT_EQ(db.DBGetString(0, 5), "");   // an empty line is a record
  EXPECT_EQ(db.DBGetString(1, 6), "Ligne 1\r\nLigne 2");
  EXPECT_FALSE(db.IsDeleted(6));
  EXPECT_EQ(db.GetFieldPos("Prix"), 2);
  EXPECT_TRUE(capture.Errors().empty());
}

TEST_F(KeysTable, QueryModesFindTheExpectedRecords) {
  struct Case {
    const char* field;
    std::string value;
    TQueryMode mode;
    std::vector<int> expected;
  };
  // Record 5, whose Code is empty, is left out of the qmBeginsBy result although an empty text
  // begins every other, yet qmIsContained does return it. In that mode the roles turn round: the
  // field is looked for inside the value.
  const Case cases[] = {
      // Either text may begin with the other: A, ABC, ABC, ABCD, ABCE, not ABXY.
      {"Code", "ABC", qmBeginsBy, {0, 1, 2, 3, 6}},
      {"Code", "ABC", qmExact, {0, 2}},
      {"Code", "ABZ", qmExact, {}},
      {"Code", "^AB", qmRegExp, {0, 1, 2, 4, 6}},
      {"Code", "(", qmRegExp, {}},  // does not compile
      {"Code", "BX", qmContains, {4}},
      {"Nom", "1..Ligne", qmContains, {6}},                  // "." crosses CR and LF
      {"Code", "xxABCDyy", qmIsContained, {0, 1, 2, 3, 5}},  // "" is in everything
      {"Prix", "10", qmExact, {6}},
      {"Prix", "5", qmBeginsBy, {4}},
  };
  for (const Case& c : cases) {
    db.Query(c.field, c.value, c.mode);
    // Sorted because the query answers in index order: "^AB" gives 0, 2, 1, 6, 4 and is compared
    // here as 0, 1, 2, 4, 6.
    EXPECT_EQ(Sorted(Results(db)), c.expected) << c.field << " " << c.value << " " << c.mode;
    EXPECT_EQ(db.QueryGetResultCount(), static_cast<int>(c.expected.size()));
  }
  // The pattern "(" is among the cases, so a pattern that does not compile has to give an empty
  // result without a message.
  EXPECT_TRUE(capture.Errors().empty());
}

TEST_F(KeysTable, ResultsComeInIndexOrder) {
  db.Query("Code", "^AB", qmRegExp);
  // ABC (0), ABC (2), ABCD (1), ABCE (6), ABXY (4): sorted, equal keys in file order.
  EXPECT_EQ(Results(db), (std::vector<int>{0, 2, 1, 6, 4}));
  // "." needs one character, so records 3 and 5, whose Prix is empty, drop out. As text, 10 would
  // sort between 1 and 2 and put record 6 second.
  db.Query("Prix", ".", qmRegExp);
  EXPECT_EQ(Results(db), (std::vector<int>{0, 1, 2, 4, 6}));  // 1, 2, 3, 5, 10: numeric order
}

// Nothing is filtered out, not even score 0. The scores fit twice the shared characters over both
// lengths: ABCD shares 3 with ABC, 2 * 3 / (4 + 3) = 85.7 %, and ABXY shares 2, 4 / 7 = 57.1 %.
TEST_F(KeysTable, SimilarityOrdersEveryRecordByDecreasingScore) {
  db.Query("Code", "ABC", qmSimilarity);
  // ABC x2 (100), ABCE and ABCD (85.7), ABXY (57.1), A (50), "" (0); among
  // equal scores the entry later in the index comes first.
  EXPECT_EQ(Results(db), (std::vector<int>{2, 0, 6, 1, 4, 3, 5}));
}

TEST_F(KeysTable, UnknownColumnIsReportedWithItsName) {
  db.Query("code", "ABC", qmExact);
  EXPECT_EQ(db.QueryGetResultCount(), 0);
  ASSERT_EQ(capture.Errors().size(), 1u);
  EXPECT_EQ(capture.Errors()[0], "TMyDatabase.GetFieldPos:impossible de trouver le champ code");
}

TEST_F(KeysTable, BadPositionsAreReportedAndGiveNothing) {
  EXPECT_EQ(db.DBGetString(3, 0), "");
  EXPECT_EQ(db.DBGetString(0, 7), "");
  EXPECT_EQ(db.DBGetString(-1, 0), "");
  EXPECT_FALSE(db.IsDeleted(7));
  EXPECT_FALSE(db.IsDeleted(-1));
  db.SetData(0, 9, "X");
  EXPECT_EQ(db.DichotomicFind(nullptr, "A", 0, 0).Val1, -1);
  const TIndexList list(3);
  const TPairInteger none = db.DichotomicFind(&list, "A", 2, 1);
  EXPECT_EQ(none.Val1, -1);
  EXPECT_EQ(none.Val2, -1);
  // The whole list is compared, so the texts stand in the order of the calls above, one for each;
  // a call added there needs its entry at the same place.
  const std::vector<std::string> expected = {
      TMessenger::Join({"TMyDatabase.DBGetString: champ hors limites", 3}),
      TMessenger::Join({"TMyDatabase.DBGetString: index hors limites ", 7}),
      TMessenger::Join({"TMyDatabase.DBGetString: champ hors limites", -1}),
      "TMyDatabase.IsDeleted:Index 7 en dehors des limites du dynamic array",
      "TMyDatabase.IsDeleted:Index -1 en dehors des limites du dynamic array",
      TMessenger::Join({"TMyDatabase.SetData: Bad Field / pos : ", 0, 9}),
      "TMyDatabase.DichotomicFindFirst:liste index non assignée",
      "TMyDatabase.DichotomicFindFirst:Paire Start / Finish non valide : 2,1",
  };
  EXPECT_EQ(capture.Errors(), expected);
}

TEST_F(KeysTable, SetDataMarksTheIndexOutOfDateAndTheNextQueryRebuildsIt) {
  db.SetData(0, 3, "ZZZ");
  db.Query("Code", "ZZZ", qmExact);
  EXPECT_EQ(Results(db), std::vector<int>{3});
  // The first query shows that the new value is found; this one, that the old entry of record 3 is
  // gone.
  db.Query("Code", "A", qmExact);
  EXPECT_TRUE(Results(db).empty());
}

TEST(TMyDatabaseFiles, HeaderOnlyTableHasColumnsAndNoRecord) {
  testing::MessageCapture capture;
  TMyDatabase db(kDbDir + "header_only.db");
  EXPECT_EQ(db.DataFieldCount(), 2);
  EXPECT_EQ(db.DataCountWithDeleted(), 0);
  db.Query("Code", ".*", qmRegExp);
  EXPECT_EQ(db.QueryGetResultCount(), 0);
  EXPECT_TRUE(capture.Errors().empty());
  // These two modes search by bisection from 0 to count - 1, here 0 to -1, and each reports that
  // pair; the qmRegExp query above is silent on the same empty table.
  db.Query("Code", "A", qmExact);
  db.Query("Code", "A", qmBeginsBy);
  EXPECT_EQ(db.QueryGetResultCount(), 0);
  const std::string expected =
      "TMyDatabase.DichotomicFindFirst:Paire Start / Finish non valide : 0,-1";
  EXPECT_EQ(capture.Errors(), (std::vector<std::string>{expected, expected}));
}

TEST(TMyDatabaseFiles, MissingFileIsReportedAndEveryQueryFindsNothing) {
  testing::MessageCapture capture;
  const std::string name = kDbDir + "no_such_file.db";
  TMyDatabase db(name);
  EXPECT_EQ(db.DataFieldCount(), 0);
  EXPECT_EQ(db.DataCountWithDeleted(), 0);
  ASSERT_EQ(capture.Errors().size(), 1u);
  EXPECT_EQ(capture.Errors()[0],
            TMessenger::Join({"LDatabase_Unit:TMyDatabase.Create : bad filename", name}));
  for (TQueryMode mode : {qmExact, qmBeginsBy, qmRegExp, qmSimilarity, qmContains, qmIsContained}) {
    db.Query("Nom Pays", "FRANCE", mode);
    EXPECT_EQ(db.QueryGetResultCount(), 0);
  }
  // Drops the loading error and whatever the queries reported, so that the list below holds only
  // the messages of the two direct calls.
  capture.Clear();
  EXPECT_EQ(db.DBGetString(0, 0), "");
  EXPECT_FALSE(db.IsDeleted(0));
  EXPECT_EQ(capture.Errors(),
            (std::vector<std::string>{
                "TMyDatabase.DBGetString: fDatas not assigned",
                "TMyDatabase.IsDeleted:trying to acces a non assigned dynamic array"}));
}

TEST(TMyDatabaseFiles, EmptyFileAndDirectoryGiveEmptyTables) {
  testing::MessageCapture capture;
  TMyDatabase empty(kDbDir + "empty.db");
  EXPECT_EQ(empty.DataFieldCount(), 0);
  EXPECT_TRUE(capture.Errors().empty());
  TMyDatabase directory(kDbDir + "Data");  // not a file
  EXPECT_EQ(directory.DataFieldCount(), 0);
  EXPECT_EQ(capture.Errors().size(), 1u);
}

// Read through the seam it is given, at its creation and at each load after:
// a file the seam fails to find is reported as missing, one it fails to read
// loads as an empty table.
TEST(TMyDatabaseFiles, ATableIsReadThroughItsSeamAndAFailedReadLeavesItEmpty) {
  testing::MessageCapture capture;
  testing::TFaultyFileSystem files;
  const std::string name = kDbDir + "keys.db";
  files.FailCall(0, testing::OfKind(testing::TCallKind::IdentityOf));
  TMyDatabase db(name, files);
  EXPECT_EQ(db.DataFieldCount(), 0);
  EXPECT_EQ(capture.Errors(), std::vector<std::string>{TMessenger::Join(
                                  {"LDatabase_Unit:TMyDatabase.Create : bad filename", name})});
  // The failure set above is used up by the constructor's load, so the same object now loads in
  // full.
  db.LoadFromFile(name);
  EXPECT_EQ(db.DataFieldCount(), 3);
  // Three columns are loaded at this point: the failed read has to drop them, not leave the former
  // content in place.
  files.FailCall(0, testing::OfKind(testing::TCallKind::ReadAt));
  db.LoadFromFile(name);
  EXPECT_EQ(db.DataFieldCount(), 0);
  EXPECT_EQ(db.DataCountWithDeleted(), 0);
  const std::vector<testing::TCall> log = files.Log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().Name, name);
}

TEST(TMyDatabaseFiles, AnyLineEndAndAnyBytes) {
  testing::MessageCapture capture;
  // "Nom" CR "A" LF "B" CR LF "C\xff\xfe" LF
  TMyDatabase db(kDbDir + "line_ends.db");
  // CR LF must count as one line end: taken as two, it would add an empty record after B and make
  // 4.
  ASSERT_EQ(db.DataCountWithDeleted(), 3);
  EXPECT_EQ(db.DBGetString(0, 0), "A");
  EXPECT_EQ(db.DBGetString(0, 1), "B");
  EXPECT_EQ(db.DBGetString(0, 2), "C\xff\xfe");
  db.Query("Nom", "C\xff", qmBeginsBy);
  EXPECT_EQ(Results(db), std::vector<int>{2});
  EXPECT_TRUE(capture.Errors().empty());
}

// Values of every kind at once: the typed comparison is not transitive across
// kinds, and loading, sorting and searching must still stay in bounds.
TEST(TMyDatabaseFiles, MixedKindsSortAndSearchSafely) {
  testing::MessageCapture capture;
  const testing::TTempDir dir;
  const std::filesystem::path file = dir / "mixed.db";
  std::mt19937 random(42);
  std::vector<std::string> values;
  {
    // The enclosing block closes the stream, and so flushes it, before the table reads the file.
    std::ofstream out(file, std::ios::binary);
    out << "Val\n";
    for (int i = 0; i < 3000; ++i) {
      const std::string a = std::to_string(random() % 150);
      const std::string b = std::to_string(10 + random() % 90);
      // With a = 37 and b = 52 the shapes are "37", "-37", "37,52", "AV521", "FA052123",
      // "51/03/2020", "X37", "37x" and an empty text. The date-like one need not be a real date,
      // as this 51 shows.
      const std::string shapes[] = {a,
                                    "-" + a,
                                    a + "," + b,
                                    "AV" + b + "1",
                                    "FA0" + b + "123",
                                    b.substr(0, 1) + "1/" + "0" + a.substr(0, 1) + "/2020",
                                    "X" + a,
                                    a + "x",
                                    ""};
      values.push_back(shapes[random() % 9]);
      out << values.back() << "\n";
    }
  }
  TMyDatabase db(file.string());
  std::filesystem::remove(file);
  ASSERT_EQ(db.DataCountWithDeleted(), 3000);
  // "^" matches at the start of any text, even an empty one, so the whole index comes back, and
  // once sorted it must run from 0 to 2999 without gap or repeat.
  db.Query("Val", "^", qmRegExp);
  EXPECT_EQ(Sorted(Results(db)).size(), 3000u);  // every record exactly once
  std::vector<int> all = Sorted(Results(db));
  for (int i = 0; i < 3000; ++i) ASSERT_EQ(all[i], i);
  for (const std::string& value : {values[0], values[1], values[2999]}) {
    db.Query("Val", value, qmExact);
    // Whatever is returned must be equal, but an empty result passes: with an order that is not
    // transitive, a bisection can miss a value that is there. The qmBeginsBy query only has to end
    // without an error.
    for (int record : Results(db)) EXPECT_EQ(values[record], value);
    db.Query("Val", value, qmBeginsBy);
  }
  EXPECT_TRUE(capture.Errors().empty());
}

}  // namespace
}  // namespace vorelan
