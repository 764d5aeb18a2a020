// One source's changes since a moment undone: every article that source
// changed since then put back as it was at that moment (which, for an
// article no other source changed since, is as it was just before that
// source's first change), as new changes journaled by the maintenance with
// the name "undo". An article another source changed since then too is not
// touched: it is a conflict, for the operator to settle.
#pragma once

#include <string>
#include <vector>

#include "app/catalogue/change_journal.h"
#include "app/server/catalogue_as_of.h"
#include "store/lxmldbmanager_unit.h"

namespace vorelan {

// One leaf put back: below the article, the value now and the one it had.
struct TLeafUndo {
  std::string Field;
  std::string Now;
  std::string Back;
};

struct TArticleUndo {
  std::string Code;
  // The article did not exist at the moment: it is removed.
  bool Remove = false;
  // It existed then and is gone now: it is made again with every leaf.
  bool Recreate = false;
  std::vector<TLeafUndo> Leaves;
  // A conflict: the other sources that changed it, and the first such line.
  std::vector<std::string> OtherSources;
  std::string FirstOtherLine;
};

struct TUndoPlan {
  // In the order of their first change by the source.
  std::vector<TArticleUndo> PutBack;
  std::vector<TArticleUndo> Conflicts;
};

// Whether a journal line's source is ASource: the same text, or an address
// without port that is the line's address.
bool IsSameSource(const std::string& ALineSource, const std::string& ASource);

// What undoing ASource's changes after the moment ARebuild was built as of
// would do to ACatalogue (the journal lines after the moment are the
// rebuild's lines it did not replay).
TUndoPlan PlanUndo(const TCatalogueRebuild& ARebuild, const std::string& ASource,
                   const TXMLDBManager& ACatalogue);

// Does APlan on AStore, each change journaled in AJournal as the current
// source's "undo".
void ApplyUndo(const TUndoPlan& APlan, TXMLDBManager& AStore, TChangeJournal& AJournal);

// The lines for the operator: one per article put back (or to put back)
// and per conflict.
std::vector<std::string> UndoListing(const TUndoPlan& APlan);

}  // namespace vorelan
