/*
 * Loads a semicolon-separated text into a table held column by column, and answers queries on one
 * field with record numbers. The first line names the fields, the later ones become the records.
 * Each column has a sorted index of value and record number, built at load and built again by a
 * query once SetData has marked it stale; records flagged as deleted are left out of it.
 * Begins-with and exact queries halve the sorted index to find a range, while the other modes
 * visit the whole column.
 */
#include "tables/ldatabase_unit.h"

#include <algorithm>

#include "base/lutils_unit.h"
#include "log/ltrace_unit.h"
#include "platform/os/whole_files.h"
#include "text/lregexp_matcher.h"
#include "text/lstring_manager_unit.h"

namespace vorelan {

namespace {

// A folder or other special file of that name counts as absent, as does a name whose identity
// cannot be read.
bool FileExists(TFileSystem& Files, const std::string& AFileName) {
  TFileIdentity identity;
  return Files.IdentityOf(AFileName, identity) && identity.Regular;
}

// A merge sort of the index. The typed comparison mixes numeric, date and
// byte order, so it is not transitive across kinds of values: std::sort may
// then run past the ends of its range. Merging only ever reads inside the two
// runs it merges, whatever the comparator answers.
void SortIndex(TIndexList& List) {
  const auto Less = [](const TPairOfStringInt& a, const TPairOfStringInt& b) {
    return SM->CompareStringsWithTypeDetection(a.Val1, b.Val1) < 0;
  };
  const size_t count = List.size();
  TIndexList buffer(count);
  // Runs of 1, 2, 4... entries are merged in pairs from List into buffer. With 5 entries and width
  // 2, the runs 0-1 and 2-3 are merged, then entry 4, which has no partner (middle and right are
  // both 5), is copied alone.
  for (size_t width = 1; width < count; width *= 2) {
    for (size_t left = 0; left < count; left += 2 * width) {
      const size_t middle = std::min(left + width, count);
      const size_t right = std::min(left + 2 * width, count);
      size_t i = left;
      size_t j = middle;
      size_t out = left;
      while (i < middle && j < right) {
        // The right entry goes first only when strictly less, so equal values keep their record
        // order.
        buffer[out++] = Less(List[j], List[i]) ? std::move(List[j++]) : std::move(List[i++]);
      }
      while (i < middle) buffer[out++] = std::move(List[i++]);
      while (j < right) buffer[out++] = std::move(List[j++]);
    }
    // Each pass has filled every slot of buffer, so the swap hands a complete list to the next
    // pass; the moved-from strings left in buffer are overwritten there.
    List.swap(buffer);
  }
}

}  // namespace

// A bad name is reported and leaves a table without fields or records; the object still exists, so
// its creator has to look at the field count to notice.
TMyDatabase::TMyDatabase(const std::string& AFileName, TFileSystem& Files) : fFiles(&Files) {
  if (!FileExists(Files, AFileName)) {
    M->Error("LDatabase_Unit:TMyDatabase.Create : bad filename", AFileName);
    return;
  }
  fFileName = AFileName;
  fNbDeletedDatas = 0;
  LoadFromFile(AFileName);
}

// A missing file returns before anything is cleared: the table loaded earlier stays as it was.
void TMyDatabase::LoadFromFile(const std::string& AFileName) {
  if (!FileExists(*fFiles, AFileName)) return;
  fFileName = AFileName;
  // An unreadable file loads as an empty table.
  std::vector<std::string> lines;
  LoadTextLines(*fFiles, AFileName, lines);
  LoadFromStringList(lines);
}

// Replaces the whole table; an empty list leaves it without fields. From "a;b", "1;2", "3;4" come
// two fields and two records, "4" being stored at fDatas[1][1].
void TMyDatabase::LoadFromStringList(const std::vector<std::string>& TheStringList) {
  IndexEmptyAll();
  fDatas.clear();
  fFieldNames.clear();
  fDeletedFlag.clear();
  fIndexIsUpdated.clear();
  fQueryResults.clear();
  fCurrentQueryResult.clear();
  if (TheStringList.empty()) return;

  const int NbField = SM->FieldCount(TheStringList[0], ';');
  fFieldNames.assign(static_cast<size_t>(NbField), "");
  FillFieldsNames(TheStringList[0]);

  const size_t records = TheStringList.size() - 1;
  fDeletedFlag.assign(records, false);
  // The columns get their full size before the loop, because SetData refuses a position outside
  // them.
  fDatas.assign(static_cast<size_t>(NbField), std::vector<std::string>(records));
  fIndexIsUpdated.assign(static_cast<size_t>(NbField), false);
  for (size_t j = 1; j < TheStringList.size(); ++j) {
    for (int i = 1; i <= NbField; ++i) {
      // GetField counts fields from 1, the table from 0. The line is split before SlashNToCR runs,
      // so the conversion sees one value at a time.
      SetData(i - 1, static_cast<int>(j - 1),
              SM->SlashNToCR(SM->GetField(TheStringList[j], i, ';')));
    }
  }
  IndexesCreate();
}

void TMyDatabase::FillFieldsNames(const std::string& TheNamesChain) {
  const int count = SM->FieldCount(TheNamesChain, ';');
  // Only grows: names beyond those in the chain are kept.
  if (static_cast<int>(fFieldNames.size()) < count) fFieldNames.resize(static_cast<size_t>(count));
  for (int i = 1; i <= count; ++i) fFieldNames[i - 1] = SM->GetField(TheNamesChain, i, ';');
}

void TMyDatabase::SetData(int Field, int Pos, const std::string& Val) {
  if (Field < 0 || Field >= DataFieldCount() || Pos < 0 || Pos >= DataCountWithDeleted()) {
    M->Error("TMyDatabase.SetData: Bad Field / pos : ", Field, Pos);
    return;
  }
  if (static_cast<size_t>(Pos) < fDeletedFlag.size()) fDeletedFlag[Pos] = false;
  fDatas[Field][Pos] = Val;
  // The index holds copies of the values, so it would go on answering with the old one; the next
  // Query rebuilds this column's index.
  if (static_cast<size_t>(Field) < fIndexIsUpdated.size()) fIndexIsUpdated[Field] = false;
}

// Every refusal is reported and answers "", which is also what an empty value gives: the result
// alone does not tell them apart.
std::string TMyDatabase::DBGetString(int Fld, int Idx) const {
  if (Idx >= 0 && static_cast<size_t>(Idx) < fDeletedFlag.size() && fDeletedFlag[Idx]) {
    M->Error("TMyDatabase.DBGetString:Trying to Get deleted Data at pos " + std::to_string(Idx));
    return "";
  }
  if (fDatas.empty()) {
    M->Error("TMyDatabase.DBGetString: fDatas not assigned");
    return "";
  }
  if (Fld < 0 || Fld >= DataFieldCount()) {
    M->Error("TMyDatabase.DBGetString: champ hors limites", Fld);
    return "";
  }
  if (Idx < 0 || static_cast<size_t>(Idx) >= fDatas[Fld].size()) {
    M->Error("TMyDatabase.DBGetString: index hors limites ", Idx);
    return "";
  }
  return fDatas[Fld][Idx];
}

// An index out of range also answers false, after an error, so false does not prove that the
// record exists.
bool TMyDatabase::IsDeleted(int Idx) const {
  if (fDeletedFlag.empty()) {
    M->Error("TMyDatabase.IsDeleted:trying to acces a non assigned dynamic array");
    return false;
  }
  if (Idx < 0 || static_cast<size_t>(Idx) >= fDeletedFlag.size()) {
    M->Error("TMyDatabase.IsDeleted:Index " + std::to_string(Idx) +
             " en dehors des limites du dynamic array");
    return false;
  }
  return fDeletedFlag[Idx];
}

// The match is exact, case included, and the first of two equal names wins. Callers must test for
// -1 before using the answer as an index.
int TMyDatabase::GetFieldPos(const std::string& TheField) const {
  for (size_t i = 0; i < fFieldNames.size(); ++i) {
    if (fFieldNames[i] == TheField) return static_cast<int>(i);
  }
  M->Error("TMyDatabase.GetFieldPos:impossible de trouver le champ " + TheField);
  return -1;
}

// The first column speaks for all of them, since a load gives every column the same length.
int TMyDatabase::DataCountWithDeleted() const {
  return fDatas.empty() ? 0 : static_cast<int>(fDatas[0].size());
}

int TMyDatabase::DataFieldCount() const { return static_cast<int>(fDatas.size()); }

void TMyDatabase::IndexesCreate() {
  M->Refresh();
  IndexEmptyAll();
  fIndexes.resize(static_cast<size_t>(DataFieldCount()));
  fIndexIsUpdated.assign(static_cast<size_t>(DataFieldCount()), false);
  for (int i = 0; i < DataFieldCount(); ++i) IndexCreateField(i);
}

void TMyDatabase::IndexCreateField(int TheField) {
  if (TheField < 0 || TheField >= DataFieldCount()) return;
  if (fIndexes.size() < fDatas.size()) fIndexes.resize(fDatas.size());
  if (fIndexIsUpdated.size() < fDatas.size()) fIndexIsUpdated.resize(fDatas.size(), false);
  TIndexList list;
  const std::vector<std::string>& column = fDatas[TheField];
  list.reserve(column.size());
  for (size_t record = 0; record < column.size(); ++record) {
    if (record < fDeletedFlag.size() && fDeletedFlag[record]) continue;
    // The pair carries the record number, which sorting and skipped records do not disturb: with
    // records "b", "a", "c" and the second deleted, the entries are ("b", 0) and ("c", 2).
    list.push_back(TPairOfStringInt{column[record], static_cast<int>(record)});
  }
  SortIndex(list);
  fIndexes[TheField] = std::move(list);
  fIndexIsUpdated[TheField] = true;
}

// Leaves fIndexIsUpdated alone, so a caller must reset it too, as the load and IndexesCreate do; a
// flag left true would let _Query read an index that is gone.
void TMyDatabase::IndexEmptyAll() { fIndexes.clear(); }

// Finds the inclusive range of entries for which CompareStrWithBeginsBy answers 0. Any one match
// serves as Seed, from which the range is widened both ways. Without a match, or with bad bounds,
// the result keeps its initial values, which QueryRange recognises by a negative Val1.
TPairInteger TMyDatabase::DichotomicFind(const TIndexList* TheList, const std::string& TheVal,
                                         int Start, int Finish) const {
  TPairInteger result;
  if (TheList == nullptr) {
    M->Error("TMyDatabase.DichotomicFindFirst:liste index non assignée");
    return result;
  }
  const int count = static_cast<int>(TheList->size());
  if (Start < 0 || Start >= count || Finish < 0 || Finish >= count || Start > Finish) {
    M->Error("TMyDatabase.DichotomicFindFirst:Paire Start / Finish non valide : " +
             std::to_string(Start) + "," + std::to_string(Finish));
    return result;
  }
  const TIndexList& list = *TheList;
  const auto Compare = [&](int at) { return SM->CompareStrWithBeginsBy(TheVal, list[at].Val1); };
  const int CPS = Compare(Start);
  const int CPF = Compare(Finish);
  // TheVal sorts before the first entry or after the last, so nothing between them can match in a
  // sorted list.
  if (CPS < 0 || CPF > 0) return result;
  int Seed = -1;
  if (CPS == 0) Seed = Start;
  if (CPF == 0) Seed = Finish;
  const int Middle = Start + (Finish - Start) / 2;
  const int CPM = Compare(Middle);
  if (CPM == 0) Seed = Middle;
  if (Seed == -1) {
    // Each step strictly narrows the range, so the search ends on any order.
    if (Finish - Start > 1) {
      // Middle stays in the half searched next. From 0 to 5 it is 2, giving 0-2 or 2-5; once the
      // ends are neighbours both have been compared and the search stops.
      if (CPM < 0) return DichotomicFind(TheList, TheVal, Start, Middle);
      return DichotomicFind(TheList, TheVal, Middle, Finish);
    }
    return result;
  }
  int First = Seed;
  while (First >= 0 && Compare(First) == 0) --First;
  int Last = Seed;
  while (Last < count && Compare(Last) == 0) ++Last;
  // Both scans stop one step past the matches: for matches at 3 to 5 they end at 2 and 6, hence
  // the corrections.
  result.Val1 = First + 1;
  result.Val2 = Last - 1;
  return result;
}

void TMyDatabase::QueryInit() {
  for (int i = 0; i < DataFieldCount(); ++i) {
    if (static_cast<size_t>(i) >= fIndexIsUpdated.size() || !fIndexIsUpdated[i]) {
      IndexCreateField(i);
    }
  }
  fQueryResults.clear();
  fCurrentQueryResult.clear();
}

void TMyDatabase::_Query(const std::string& TheField, const std::string& TheVal, TQueryMode Mode) {
  fCurrentQueryResult.clear();
  const int FieldPos = GetFieldPos(TheField);
  if (FieldPos < 0) return;
  // Repeats the check of QueryInit for the one column needed, so that this method does not depend
  // on being called after it.
  if (static_cast<size_t>(FieldPos) >= fIndexIsUpdated.size() || !fIndexIsUpdated[FieldPos]) {
    IndexCreateField(FieldPos);
  }
  const TIndexList& TheGoodIndex = fIndexes[FieldPos];
  switch (Mode) {
    case qmBeginsBy:
    case qmExact: QueryRange(TheGoodIndex, TheVal, Mode == qmExact); break;
    // One compiled pattern serves every entry of the column.
    case qmRegExp: QueryMatching(TheGoodIndex, TRegExpMatcher(TheVal)); break;
    case qmContains: QueryMatching(TheGoodIndex, TRegExpMatcher("^.*" + TheVal + ".*$")); break;
    case qmIsContained:
      // The roles are reversed here: each entry supplies the pattern and TheVal is the text
      // searched, so no single compiled pattern can serve the column.
      for (const TPairOfStringInt& entry : TheGoodIndex) {
        if (SM->RegExMatch("^.*" + entry.Val1 + ".*$", TheVal)) {
          fCurrentQueryResult.push_back(entry.Val2);
        }
      }
      break;
    case qmSimilarity: QueryBySimilarity(TheGoodIndex, TheVal); break;
  }
}

// Record numbers come out in index order, that is by value and not by position in the file.
void TMyDatabase::QueryRange(const TIndexList& TheIndex, const std::string& TheVal,
                             bool ExactOnly) {
  const int count = static_cast<int>(TheIndex.size());
  const TPairInteger QRP = DichotomicFind(&TheIndex, TheVal, 0, count - 1);
  if (QRP.Val1 < 0) return;
  for (int k = QRP.Val1; k <= QRP.Val2; ++k) {
    // An exact query keeps only the values equal byte for byte: "1" and
    // "1,0" sort as equals and may interleave in the range.
    if (ExactOnly && TheIndex[k].Val1 != TheVal) continue;
    fCurrentQueryResult.push_back(TheIndex[k].Val2);
  }
}

void TMyDatabase::QueryMatching(const TIndexList& TheIndex, const TRegExpMatcher& Matcher) {
  for (const TPairOfStringInt& entry : TheIndex) {
    if (Matcher.Search(entry.Val1)) fCurrentQueryResult.push_back(entry.Val2);
  }
}

// Ranks the column without dropping any entry. If the index lists records 4, 7, 2 with scores 0.5,
// 0.9, 0.5, the reversed list is 2, 7, 4 and the answer 7, 2, 4.
void TMyDatabase::QueryBySimilarity(const TIndexList& TheIndex, const std::string& TheVal) {
  // Decreasing scores; among equal scores the entry met later in the index
  // comes first: a stable sort of the entries taken in reverse.
  std::vector<TPairOfRealInt> DistanceList;
  DistanceList.reserve(TheIndex.size());
  for (auto entry = TheIndex.rbegin(); entry != TheIndex.rend(); ++entry) {
    DistanceList.push_back(TPairOfRealInt{SM->Distance(TheVal, entry->Val1), entry->Val2});
  }
  std::stable_sort(
      DistanceList.begin(), DistanceList.end(),
      [](const TPairOfRealInt& a, const TPairOfRealInt& b) { return a.Val1 > b.Val1; });
  for (const TPairOfRealInt& CurDistVal : DistanceList) {
    fCurrentQueryResult.push_back(CurDistVal.Val2);
  }
}

// The previous results are replaced even when the field is unknown, in which case they end up
// empty.
void TMyDatabase::Query(const std::string& TheField, const std::string& TheVal, TQueryMode Mode) {
  QueryInit();
  _Query(TheField, TheVal, Mode);
  fQueryResults = fCurrentQueryResult;
}

}  // namespace vorelan
