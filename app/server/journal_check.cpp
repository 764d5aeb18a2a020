// The comparison of the rebuilt catalogue with the catalogue.
#include "app/server/journal_check.h"

#include <algorithm>

#include "app/catalogue/larticle_record.h"

namespace vorelan {

namespace {

// The journal lines shown around a difference.
constexpr size_t kLinesShown = 3;

}  // namespace

// The leaves compared, in order; a difference in any other leaf goes unseen by FirstDifference.
// That function takes index 0 as the article's code, so the first of CONST_ARTICLE_FIELDS must
// stay the code. The list is built on the first call and shared afterwards.
const std::vector<std::string>& ArticleLeaves() {
  static const std::vector<std::string> leaves = [] {
    std::vector<std::string> all(CONST_ARTICLE_FIELDS.begin(), CONST_ARTICLE_FIELDS.end());
    all.emplace_back(CONST_FIELD_CIP13);
    for (const char* counter : CONST_ARTICLE_COUNTERS)
      all.push_back(std::string(CONST_STATS) + "." + counter);
    all.emplace_back(CONST_STATS_DATE_DERNIER_SCAN);
    all.emplace_back(CONST_STATS_EN_STOCK);
    all.emplace_back(CONST_STATS_REAFFECTE_LE);
    return all;
  }();
  return leaves;
}

// Compares by position, not by code, and stops at the first unequal leaf. With A, C rebuilt
// against A, B, C in the catalogue, row 1 differs in its code: rebuilt C, catalogue B, reported as
// article B.
TCatalogueDifference FirstDifference(const TXMLDBManager& ARebuilt,
                                     const TXMLDBManager& ACatalogue) {
  const std::vector<std::string>& leaves = ArticleLeaves();
  const TElementRows rebuilt = ARebuilt.GetRows(CONST_ARTICLE_LIST_PATH, leaves);
  const TElementRows catalogue = ACatalogue.GetRows(CONST_ARTICLE_LIST_PATH, leaves);
  TCatalogueDifference difference;
  const size_t rows = std::min(rebuilt.RowCount(), catalogue.RowCount());
  for (size_t row = 0; row < rows; ++row) {
    for (size_t field = 0; field < leaves.size(); ++field) {
      const std::string_view a = rebuilt.Value(row, field);
      const std::string_view b = catalogue.Value(row, field);
      if (a == b) continue;
      difference.Found = true;
      // Where the codes themselves differ, the catalogue's one names the article, and
      // JournalCheckReport then looks for that code in the journal.
      difference.Code = std::string(field == 0 ? b : catalogue.Value(row, 0));
      difference.Field = leaves[field];
      difference.Rebuilt = std::string(a);
      difference.Catalogue = std::string(b);
      return difference;
    }
  }
  if (rebuilt.RowCount() != catalogue.RowCount()) {
    // One holds articles past the other's last.
    const bool rebuiltLonger = rebuilt.RowCount() > catalogue.RowCount();
    const TElementRows& longer = rebuiltLonger ? rebuilt : catalogue;
    difference.Found = true;
    // The shared rows are all equal here, so row number `rows` is the first one the shorter side
    // lacks: with 5 rebuilt and 7 in the catalogue, it is row 5, the sixth article, and Rebuilt
    // becomes "(absent)".
    difference.Code = std::string(longer.Value(rows, 0));
    difference.Field = CONST_FIELD_CODE;
    (rebuiltLonger ? difference.Rebuilt : difference.Catalogue) = difference.Code;
    (rebuiltLonger ? difference.Catalogue : difference.Rebuilt) = "(absent)";
  }
  return difference;
}

// The verdict comes first, then, for a difference, up to kLinesShown journal lines as a lead.
// AIdenticalBytes counts only when no difference was found.
std::vector<std::string> JournalCheckReport(const TCatalogueRebuild& ARebuild,
                                            const TCatalogueDifference& ADifference,
                                            bool AIdenticalBytes) {
  const std::string from = "rebuilt from " + ARebuild.Backup() + " and " +
                           std::to_string(ARebuild.Replayed()) + " journal lines";
  if (!ADifference.Found) {
    if (AIdenticalBytes) return {"vorelan-server: journal-check: identical (" + from + ")"};
    return {"vorelan-server: journal-check: identical articles, written differently (" + from +
            ")"};
  }
  std::vector<std::string> report = {"vorelan-server: journal-check: first difference: article " +
                                     ADifference.Code + ", " + ADifference.Field + ": rebuilt '" +
                                     ADifference.Rebuilt + "', catalogue '" +
                                     ADifference.Catalogue + "' (" + from + ")"};
  const std::vector<TJournalEntry>& lines = ARebuild.Lines();
  std::vector<const TJournalEntry*> shown;
  // Bounded by Replayed(), not by the size of Lines(): the lines beyond it come after the moment
  // and had no part in the rebuild.
  for (size_t i = 0; i < ARebuild.Replayed(); ++i) {
    const std::vector<std::string> codes = ArticlesChangedBy(lines[i]);
    if (std::find(codes.begin(), codes.end(), ADifference.Code) != codes.end()) {
      shown.push_back(&lines[i]);
    }
  }
  if (shown.empty()) {
    report.emplace_back("  no journal line changes this article; the last lines replayed:");
    // The test keeps the unsigned subtraction from wrapping: 10 replayed lines start at 7, while 2
    // start at 0.
    for (size_t i = ARebuild.Replayed() > kLinesShown ? ARebuild.Replayed() - kLinesShown : 0;
         i < ARebuild.Replayed(); ++i) {
      shown.push_back(&lines[i]);
    }
  } else {
    report.emplace_back("  the journal lines of this article:");
    // Keeps the latest lines: of 5 matches the first 2 go. Without the size test, end() -
    // kLinesShown could fall before begin().
    if (shown.size() > kLinesShown) shown.erase(shown.begin(), shown.end() - kLinesShown);
  }
  for (const TJournalEntry* line : shown) report.push_back("  " + line->Place + " " + line->Text);
  return report;
}

}  // namespace vorelan
