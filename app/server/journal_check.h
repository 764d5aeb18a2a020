// The journal proving itself: the catalogue rebuilt as of now from the
// newest backup and the journal (app/server/catalogue_as_of.h) compared with the
// catalogue, article by article and field by field. Every change the server
// makes is journaled with what its replay needs: a difference is a change
// the journal lacks, or a line changed by hand.
#pragma once

#include <string>
#include <vector>

#include "app/server/catalogue_as_of.h"
#include "store/lxmldbmanager_unit.h"

namespace vorelan {

// Every leaf of an article the comparison and the undo look at, paths below
// the article: its seven fields, its CIP13 code and its stats.
const std::vector<std::string>& ArticleLeaves();

// The first place two catalogues differ; Found false when they hold the
// same articles, in the same order, with the same values.
struct TCatalogueDifference {
  bool Found = false;
  std::string Code;
  std::string Field;
  std::string Rebuilt;
  std::string Catalogue;
};
TCatalogueDifference FirstDifference(const TXMLDBManager& ARebuilt,
                                     const TXMLDBManager& ACatalogue);

// The lines for the operator: "identical", or the first difference and the
// journal lines of that article (the last few) or, when none, the last ones
// the rebuild replayed. AIdenticalBytes: the two files are the same bytes.
std::vector<std::string> JournalCheckReport(const TCatalogueRebuild& ARebuild,
                                            const TCatalogueDifference& ADifference,
                                            bool AIdenticalBytes);

}  // namespace vorelan
