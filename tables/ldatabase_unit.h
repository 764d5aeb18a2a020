// A small read-only table loaded from a ".db" text file: a header line naming
// the columns, then one record per line, values separated by ";". One index
// per column, sorted by the toolkit's typed comparison, answers queries by
// exact value, prefix, pattern, containment and similarity.
#pragma once

#include <string>
#include <vector>

#include "platform/os/file_system.h"

namespace vorelan {

class TRegExpMatcher;

// One index entry: a value and its record number.
struct TPairOfStringInt {
  std::string Val1;
  int Val2 = 0;
};

// A similarity score and its record number.
struct TPairOfRealInt {
  double Val1 = 0;
  int Val2 = 0;
};

// A range of positions in an index list, first and last included;
// (-1, -1) means none.
struct TPairInteger {
  int Val1 = -1;
  int Val2 = -1;
};

enum TQueryMode {
  qmExact = 0,
  qmBeginsBy = 1,
  qmRegExp = 2,
  qmSimilarity = 3,
  qmContains = 4,
  qmIsContained = 5,
};

using TIndexList = std::vector<TPairOfStringInt>;

class TMyDatabase {
 public:
  // An empty table (no column, no record).
  TMyDatabase() = default;
  // Loads AFileName, read through Files (which must outlive the table, for
  // the loads to come); a missing file is reported and leaves the table
  // empty.
  explicit TMyDatabase(const std::string& AFileName, TFileSystem& Files = SystemFileSystem());

  // Loads the file when it exists; otherwise does nothing.
  void LoadFromFile(const std::string& AFileName);
  // Builds the table from lines: the header, then the records.
  void LoadFromStringList(const std::vector<std::string>& TheStringList);
  void FillFieldsNames(const std::string& TheNamesChain);

  void SetData(int Field, int Pos, const std::string& Val);
  std::string DBGetString(int Fld, int Idx) const;
  bool IsDeleted(int Idx) const;
  // The 0-based column of TheField (exact name), or -1 with an error.
  int GetFieldPos(const std::string& TheField) const;
  int DataCountWithDeleted() const;
  int DataFieldCount() const;

  void IndexesCreate();
  void IndexCreateField(int TheField);
  void IndexEmptyAll();
  // Searches TheList between Start and Finish for the block of entries that
  // begin with TheVal or that TheVal begins with.
  TPairInteger DichotomicFind(const TIndexList* TheList, const std::string& TheVal, int Start,
                              int Finish) const;

  void QueryInit();
  // Runs one query on column TheField; the record numbers found are then
  // in QueryResults().
  void Query(const std::string& TheField, const std::string& TheVal, TQueryMode Mode);
  // The query step without the index refresh, under the table's own name.
  // NOLINTNEXTLINE(bugprone-reserved-identifier)
  void _Query(const std::string& TheField, const std::string& TheVal, TQueryMode Mode);
  int QueryGetResultCount() const { return static_cast<int>(fQueryResults.size()); }
  const std::vector<int>& QueryResults() const { return fQueryResults; }

  const std::string& FileName() const { return fFileName; }
  const std::vector<std::string>& FieldNames() const { return fFieldNames; }

 private:
  // _Query's ways of searching one column's index.
  void QueryRange(const TIndexList& TheIndex, const std::string& TheVal, bool ExactOnly);
  void QueryMatching(const TIndexList& TheIndex, const TRegExpMatcher& Matcher);
  void QueryBySimilarity(const TIndexList& TheIndex, const std::string& TheVal);

  std::vector<std::vector<std::string>> fDatas;  // [column][record]
  std::vector<std::string> fFieldNames;
  std::vector<bool> fDeletedFlag;
  std::vector<TIndexList> fIndexes;
  int fNbDeletedDatas = 0;
  std::string fFileName;
  TFileSystem* fFiles = &SystemFileSystem();
  std::vector<int> fQueryResults;
  std::vector<int> fCurrentQueryResult;
  std::vector<bool> fIndexIsUpdated;
};

}  // namespace vorelan
