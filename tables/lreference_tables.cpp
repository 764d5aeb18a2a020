/*
 * Tells whether a list has an entry matching a pattern, by querying the table kept for that list.
 */
#include "tables/lreference_tables.h"

namespace vorelan {

TDatabaseReferenceLists::TDatabaseReferenceLists(TReferenceTableSources ASources)
    : fSources(std::move(ASources)) {}

bool TDatabaseReferenceLists::Lists(TReferenceList AList, const std::string& APattern) {
  const auto at = static_cast<size_t>(AList);
  // Guards both arrays: a list value beyond them answers false.
  if (at >= fTables.size()) return false;
  std::unique_ptr<TMyDatabase>& table = fTables[at];
  if (!table) table = std::make_unique<TMyDatabase>(fSources[at].FileName);
  table->Query(fSources[at].KeyField, APattern, qmRegExp);
  return table->QueryGetResultCount() >= 1;
}

}  // namespace vorelan
