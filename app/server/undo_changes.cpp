// The undo of one source's changes.
#include "app/server/undo_changes.h"

#include <algorithm>
#include <map>
#include <set>

#include "app/catalogue/journal_replay.h"
#include "app/catalogue/larticle_record.h"
#include "app/server/journal_check.h"
#include "store/lxmldb_path.h"

namespace vorelan {

namespace {

// An article's leaves in one catalogue; Exists false when none carries the
// code.
struct TArticleLeaves {
  bool Exists = false;
  std::vector<std::string> Values;
};

TArticleLeaves LeavesOf(const TXMLDBManager& AStore, const std::string& ACode) {
  TArticleLeaves article;
  const std::string entete = Entete(ACode);
  article.Exists = AStore.Count(entete) > 0;
  if (!article.Exists) return article;
  std::vector<const char*> rests;
  for (const std::string& leaf : ArticleLeaves()) rests.push_back(leaf.c_str());
  article.Values = AStore.GetBelow(entete, rests);
  return article;
}

// Whether the article has the leaf at all (an absent one reads as "", as
// an empty one does).
bool HasLeaf(const TXMLDBManager& AStore, const std::string& ACode, const std::string& ALeaf) {
  return AStore.Count(ArticleField(ACode, ALeaf)) > 0;
}

}  // namespace

bool IsSameSource(const std::string& ALineSource, const std::string& ASource) {
  if (ALineSource == ASource) return true;
  return ASource.find(':') == std::string::npos && ALineSource.size() > ASource.size() &&
         ALineSource.compare(0, ASource.size(), ASource) == 0 && ALineSource[ASource.size()] == ':';
}

namespace {

// Who changed each article after the moment: the source, in the order of
// its first change, and the others, with the first line of theirs.
struct TChangers {
  std::vector<std::string> BySource;
  std::map<std::string, std::pair<std::vector<std::string>, std::string>> ByOthers;
};

TChangers ChangersAfter(const TCatalogueRebuild& ARebuild, const std::string& ASource) {
  TChangers changers;
  std::set<std::string> seen;
  const std::vector<TJournalEntry>& lines = ARebuild.Lines();
  for (size_t i = ARebuild.Replayed(); i < lines.size(); ++i) {
    const TJournalEntry& line = lines[i];
    const bool mine = IsSameSource(line.Source, ASource);
    // What an undo put back is no other source's change.
    if (!mine && line.Keyword == CONST_CHANGE_UNDO) continue;
    for (const std::string& code : ArticlesChangedBy(line)) {
      if (code.empty()) continue;
      if (mine) {
        if (seen.insert(code).second) changers.BySource.push_back(code);
        continue;
      }
      auto& [sources, first] = changers.ByOthers[code];
      if (first.empty()) first = line.Place + " " + line.Text;
      if (std::find(sources.begin(), sources.end(), line.Source) == sources.end()) {
        sources.push_back(line.Source);
      }
    }
  }
  return changers;
}

// The leaves of ACode to put back from AThen into ANow: every leaf it had
// when it is gone now, else those that differ (a leaf neither has is none).
void LeavesToPutBack(const TXMLDBManager& AThen, const TXMLDBManager& ANow, TArticleUndo& Undo) {
  const std::vector<std::string>& leaves = ArticleLeaves();
  const TArticleLeaves back = LeavesOf(AThen, Undo.Code);
  const TArticleLeaves now = LeavesOf(ANow, Undo.Code);
  Undo.Recreate = !now.Exists;
  for (size_t f = 0; f < leaves.size(); ++f) {
    const std::string nowValue = now.Exists ? now.Values[f] : "";
    const bool hadLeaf = HasLeaf(AThen, Undo.Code, leaves[f]);
    const bool differs =
        nowValue != back.Values[f] && (hadLeaf || HasLeaf(ANow, Undo.Code, leaves[f]));
    if (Undo.Recreate ? hadLeaf : differs) {
      Undo.Leaves.push_back({leaves[f], nowValue, back.Values[f]});
    }
  }
}

}  // namespace

TUndoPlan PlanUndo(const TCatalogueRebuild& ARebuild, const std::string& ASource,
                   const TXMLDBManager& ACatalogue) {
  const TChangers changers = ChangersAfter(ARebuild, ASource);
  const TXMLDBManager& then = ARebuild.Catalogue().Store();
  TUndoPlan plan;
  for (const std::string& code : changers.BySource) {
    TArticleUndo undo;
    undo.Code = code;
    const auto other = changers.ByOthers.find(code);
    if (other != changers.ByOthers.end()) {
      undo.OtherSources = other->second.first;
      undo.FirstOtherLine = other->second.second;
      plan.Conflicts.push_back(std::move(undo));
      continue;
    }
    const bool existed = then.Count(Entete(code)) > 0;
    const bool exists = ACatalogue.Count(Entete(code)) > 0;
    if (!existed && !exists) continue;
    if (!existed) {
      undo.Remove = true;
    } else {
      LeavesToPutBack(then, ACatalogue, undo);
      if (undo.Leaves.empty()) continue;
    }
    plan.PutBack.push_back(std::move(undo));
  }
  return plan;
}

void ApplyUndo(const TUndoPlan& APlan, TXMLDBManager& AStore, TChangeJournal& AJournal) {
  for (const TArticleUndo& article : APlan.PutBack) {
    if (article.Remove) {
      AStore.Delete(Entete(article.Code));
      AJournal.RecordChange(CONST_CHANGE_UNDO, {CONST_UNDO_DELETE, article.Code});
      continue;
    }
    // The code first: a new record starts with its `code` leaf.
    for (const TLeafUndo& leaf : article.Leaves) {
      const std::string path = ArticleField(article.Code, leaf.Field);
      AStore.Put(path + "=" + EscapePathValue(leaf.Back));
      AJournal.RecordChange(CONST_CHANGE_UNDO, {path, leaf.Now, leaf.Back});
    }
  }
}

std::vector<std::string> UndoListing(const TUndoPlan& APlan) {
  std::vector<std::string> lines;
  for (const TArticleUndo& article : APlan.PutBack) {
    if (article.Remove) {
      lines.push_back("article " + article.Code + ": removed (it did not exist then)");
      continue;
    }
    std::string line = "article " + article.Code + (article.Recreate ? ": made again:" : ":");
    for (const TLeafUndo& leaf : article.Leaves) {
      line += " " + leaf.Field + " '" + leaf.Now + "' -> '" + leaf.Back + "'";
    }
    lines.push_back(line);
  }
  for (const TArticleUndo& article : APlan.Conflicts) {
    std::string sources;
    for (const std::string& source : article.OtherSources) {
      sources += (sources.empty() ? "" : ", ") + source;
    }
    lines.push_back("article " + article.Code + ": conflict, left as it is: also changed by " +
                    sources + " (" + article.FirstOtherLine + ")");
  }
  return lines;
}

}  // namespace vorelan
