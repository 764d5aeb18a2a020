// Fuzzes the ".db" reference tables: arbitrary bytes as the table file, then
// queries.
//
// The input is the file's bytes, then optionally a line "%%" and one query
// a line, "<mode><column>|<value>", the mode a digit (0 exact, 1 prefix,
// 2 pattern, 3 similarity, 4 contains, 5 is contained).
//
// Invariants:
// - the table has one column per header field and no value holding ";";
//   every value reads without an error;
// - a query on a column the header does not name finds nothing;
// - every record an exact query finds holds the value asked, and every one a
//   prefix query finds begins the value or begins with it;
// - pattern, contains and is-contained queries find exactly the records a
//   scan of the column with the same matcher finds, each once;
// - a similarity query ranks every record once, by decreasing score.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "tables/ldatabase_unit.h"
#include "tests/fuzz/fuzz_support.h"
#include "text/lstring_manager_unit.h"

namespace vorelan::fuzz {
namespace {

// The records whose value in Column the matcher accepts, by a plain scan.
std::multiset<int> Scan(const TMyDatabase& Table, int Column, TQueryMode Mode,
                        const std::string& Value) {
  std::multiset<int> found;
  for (int r = 0; r < Table.DataCountWithDeleted(); ++r) {
    const std::string v = Table.DBGetString(Column, r);
    bool match = false;
    if (Mode == qmRegExp) match = SM->RegExMatch(Value, v);
    if (Mode == qmContains) match = SM->RegExMatch("^.*" + Value + ".*$", v);
    if (Mode == qmIsContained) match = SM->RegExMatch("^.*" + v + ".*$", Value);
    if (match) found.insert(r);
  }
  return found;
}

void CheckQuery(TMyDatabase& Table, const std::string& Field, const std::string& Value,
                TQueryMode Mode) {
  Table.Query(Field, Value, Mode);
  const std::vector<int>& results = Table.QueryResults();
  FUZZ_CHECK(Table.QueryGetResultCount() == static_cast<int>(results.size()), "result count");
  const std::vector<std::string>& names = Table.FieldNames();
  const auto named = std::find(names.begin(), names.end(), Field);
  if (named == names.end()) {
    FUZZ_CHECK(results.empty(), "a query on the unknown column [", Field, "] found records");
    return;
  }
  const int column = static_cast<int>(named - names.begin());
  for (int r : results) {
    FUZZ_CHECK(r >= 0 && r < Table.DataCountWithDeleted(), "record ", r, " found");
  }
  const std::multiset<int> found(results.begin(), results.end());
  switch (Mode) {
    case qmExact:
      for (int r : results) {
        FUZZ_CHECK(Table.DBGetString(column, r) == Value, "exact query for [", Value, "] found [",
                   Table.DBGetString(column, r), "]");
      }
      FUZZ_CHECK(std::set<int>(results.begin(), results.end()).size() == results.size(),
                 "a record found twice");
      break;
    case qmBeginsBy:
      for (int r : results) {
        FUZZ_CHECK(SM->CompareStrWithBeginsBy(Value, Table.DBGetString(column, r)) == 0,
                   "prefix query for [", Value, "] found [", Table.DBGetString(column, r), "]");
      }
      FUZZ_CHECK(std::set<int>(results.begin(), results.end()).size() == results.size(),
                 "a record found twice");
      break;
    case qmRegExp:
    case qmContains:
    case qmIsContained:
      FUZZ_CHECK(found == Scan(Table, column, Mode, Value), "query mode ", Mode, " for [", Value,
                 "] found ", results.size(), " records, a scan ",
                 Scan(Table, column, Mode, Value).size());
      break;
    case qmSimilarity: {
      std::multiset<int> all;
      for (int r = 0; r < Table.DataCountWithDeleted(); ++r) all.insert(r);
      FUZZ_CHECK(found == all, "a similarity query ranks ", results.size(), " of ",
                 Table.DataCountWithDeleted(), " records");
      for (size_t i = 1; i < results.size(); ++i) {
        const double before = SM->Distance(Value, Table.DBGetString(column, results[i - 1]));
        const double after = SM->Distance(Value, Table.DBGetString(column, results[i]));
        FUZZ_CHECK(before >= after, "scores out of order: ", before, " then ", after);
      }
      break;
    }
  }
}

}  // namespace
}  // namespace vorelan::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace vorelan;
  using namespace vorelan::fuzz;
  TQuietLog& log = TQuietLog::Get();
  log.Clear();
  const auto [fileBytes, queries] = SplitAtMarker(AsText(Data, Size));
  const std::string file = ScratchDir() + "/Table.db";
  WriteFile(file, fileBytes);

  TMyDatabase table(file);
  const int columns = table.DataFieldCount();
  const std::string header(fileBytes.substr(0, fileBytes.find_first_of("\r\n")));
  FUZZ_CHECK(columns == SM->FieldCount(header, ';'), columns, " columns for the header [", header,
             "]");
  FUZZ_CHECK(static_cast<int>(table.FieldNames().size()) == columns, "a name per column");
  const int errorsBefore = log.Errors();
  for (int c = 0; c < columns; ++c) {
    for (int r = 0; r < table.DataCountWithDeleted(); ++r) {
      FUZZ_CHECK(table.DBGetString(c, r).find(';') == std::string::npos, "a value holding ';'");
    }
  }
  FUZZ_CHECK(log.Errors() == errorsBefore, "reading the values reported errors");

  for (std::string_view line : SplitLines(queries)) {
    const size_t bar = line.find('|');
    if (line.empty() || line[0] < '0' || line[0] > '5' || bar == std::string_view::npos) continue;
    CheckQuery(table, std::string(line.substr(1, bar - 1)), std::string(line.substr(bar + 1)),
               static_cast<TQueryMode>(line[0] - '0'));
  }
  return 0;
}
