// The reference lists of the typed checks, read from ".db" tables: each list
// is one column of one table file, opened on its first look-up and kept. A
// missing file is reported once and gives an empty table, which is not
// opened again.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "tables/ldatabase_unit.h"
#include "text/lreference_lists.h"

namespace vorelan {

// Where one list is read from: a table file and the column holding the entries.
struct TReferenceTableSource {
  std::string FileName;
  std::string KeyField;
};

using TReferenceTableSources = std::array<TReferenceTableSource, TReferenceListCount>;

class TDatabaseReferenceLists : public TReferenceLists {
 public:
  explicit TDatabaseReferenceLists(TReferenceTableSources ASources);
  bool Lists(TReferenceList AList, const std::string& APattern) override;

 private:
  TReferenceTableSources fSources;
  std::array<std::unique_ptr<TMyDatabase>, TReferenceListCount> fTables;
};

}  // namespace vorelan
