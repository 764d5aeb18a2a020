// The article grids the client programs fetch (the whole catalogue flattened
// into one ";"-separated text, k fields per row), the general grid's line
// cache, and the two per-client update replies.
//
// Every row is built from its own article's values, read in one pass over
// the catalogue: an article that lacks a field gets an empty value in its
// own row, so no value ever slides onto the following articles. The column
// counts are still compared as the column reads answer them, so a catalogue
// whose columns differ in length is reported with the same counts.
#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/larticle_record.h"
#include "app/lupdate_lists.h"
#include "app/vorelan_server_unit.h"
#include "log/ltrace_unit.h"

namespace vorelan {

namespace {

// What follows a designation cut to CONST_ARTICLE_DESIGNATION_MAX_SIZE.
constexpr const char* CONST_GRID_CUT_MARK = "..";
constexpr const char* CONST_GRID_END_LINE = "-------------------";

// Fields read for the grids, relative to an article.
constexpr const char* kCode = CONST_FIELD_CODE;
constexpr const char* kDesignation = CONST_FIELD_DESIGNATION;
constexpr const char* kPrixAchat = CONST_FIELD_PRIX_ACHAT;
constexpr const char* kPrixVente = CONST_FIELD_PRIX_VENTE;
constexpr const char* kCodeBarre = CONST_FIELD_CODE_BARRE;
constexpr const char* kDepuisUnAn = CONST_STATS_DEPUIS_UN_AN;

// Appends one value and its ";" to a grid. A ";" inside a value would make
// the client read one field too many and shift every following article, so
// it is sent as ",".
void AppendValue(std::string& Grid, std::string_view Value) {
  const size_t at = Grid.size();
  Grid.append(Value);
  std::replace(Grid.begin() + static_cast<std::ptrdiff_t>(at), Grid.end(), ';', ',');
  Grid += ';';
}

// Appends a designation as the cut columns send it: at most 53 bytes, then
// "..". A cut that would fall inside a UTF-8 character moves back to its
// start, so the client never receives half a character; pure ASCII is cut at
// 53 bytes exactly.
void AppendCutDesignation(std::string& Grid, std::string_view Designation) {
  const size_t max = CONST_ARTICLE_DESIGNATION_MAX_SIZE;
  if (Designation.size() <= max) return AppendValue(Grid, Designation);
  auto isContinuation = [&](size_t i) {
    return (static_cast<unsigned char>(Designation[i]) & 0xC0) == 0x80;
  };
  // A character is at most four bytes: look back three at most, and only
  // move when a lead byte starts the broken character (otherwise the text is
  // not UTF-8 and the byte cut stands).
  size_t cut = max;
  size_t start = cut;
  while (start > max - 3 && isContinuation(start)) --start;
  if (start < cut && static_cast<unsigned char>(Designation[start]) >= 0xC0) cut = start;
  AppendValue(Grid, Designation.substr(0, cut));
  Grid.insert(Grid.size() - 1, CONST_GRID_CUT_MARK);
}

// Room for a grid of these rows: every value, its ";" and a cut mark.
size_t GridCapacity(const TElementRows& Rows) {
  size_t bytes = Rows.RowCount() * 2;
  for (const std::string_view value : Rows.Values) bytes += value.size() + 1;
  return bytes;
}

// Room for the cached lines joined into one grid.
size_t CachedGridSize(const std::vector<std::string>& Lines) {
  size_t bytes = 0;
  for (const std::string& line : Lines) bytes += line.size() + 1;
  return bytes;
}

// Removes the trailing ";" of a grid, if any.
void DropLastSeparator(std::string& Grid) {
  if (!Grid.empty()) Grid.pop_back();
}

// True when one of the compared columns does not count as many values as the
// code column.
bool CountsDiffer(const TElementRows& Rows, size_t CodeField,
                  std::initializer_list<size_t> ComparedFields) {
  for (const size_t field : ComparedFields) {
    if (Rows.ColumnCounts[field] != Rows.ColumnCounts[CodeField]) return true;
  }
  return false;
}

// The client's update list, made on first use when start-up has not made it.
TGrilleUpdatesList& UpdateList(std::unique_ptr<TGrilleUpdatesList>& List) {
  if (!List) List = std::make_unique<TGrilleUpdatesList>("");
  return *List;
}

// Rows of the asked fields, one per article.
TElementRows ReadRows(const TXMLDBManager& Store, const std::vector<std::string>& Fields) {
  return Store.GetRows(CONST_ARTICLE_LIST_PATH, Fields);
}

// The client's pending entries, oldest first, joined by ";"; the list is then
// emptied, so each change reaches a client address once.
std::string TakePendingEntries(const std::string& TheSrcIP, TGrilleUpdatesList& Updates) {
  TPairStringStringList* record = Updates.GetItem(GetUpdateListIdx(TheSrcIP, Updates));
  if (record == nullptr) return "";
  std::string reply;
  for (size_t i = 0; i < record->ValStringList.size(); ++i) {
    if (i > 0) reply += ';';
    reply += record->ValStringList[i];
  }
  record->ValStringList.clear();
  return reply;
}

// One of the three column grids (production, Orvine, web site): three
// columns per row, the code first; the count of each other column is
// compared with the code column's, and the report gives the three counts in
// the row's order.
struct TColumnGridShape {
  const char* Columns[3];
  bool CutSecondColumn;  // the designation, cut as the tills show it
  bool EndLineFirst;     // the web site grid opens with the end line too
  const char* StartLine;
  const char* CountErrorText;
};

constexpr TColumnGridShape kProdGrid = {
    {kCode, kDesignation, kCodeBarre},
    true,
    false,
    "Chargement Grille Articles pour la Prod",
    "Vorelan_Server.BuildGrilleArticlesPourProd:pb de décompte de champs. Grille corrompue. "
    "Tailles : "};
constexpr TColumnGridShape kOrvineGrid = {
    {kCode, kDepuisUnAn, kPrixVente},
    false,
    false,
    "Chargement Grille Articles pour Orvine",
    "Vorelan_Server.BuildGrilleArticlesPourOrvine:pb de décompte de champs. Grille corrompue. "
    "Tailles : "};
constexpr TColumnGridShape kSiteGrid = {
    {kCode, kDesignation, kPrixVente},
    false,
    true,
    "Chargement Grille Articles pour Site",
    "Vorelan_Server.BuildGrilleArticlesPourSite : pb de décompte de champs. Grille corrompue. "
    "Tailles : "};

// Builds a column grid, each row from its own article's values, and writes
// its start and end lines into the request log.
std::string BuildColumnGrid(const TXMLDBManager& Store, TArticlesFormControls& Controls,
                            const TColumnGridShape& Shape) {
  enum { fCode, fSecond, fThird };
  const TElementRows rows =
      ReadRows(Store, {Shape.Columns[fCode], Shape.Columns[fSecond], Shape.Columns[fThird]});
  if (CountsDiffer(rows, fCode, {fSecond, fThird})) {
    M->Error(Shape.CountErrorText, rows.ColumnCounts[fCode], rows.ColumnCounts[fSecond],
             rows.ColumnCounts[fThird]);
  }
  if (Shape.EndLineFirst) Controls.Articles_Memo.Add(CONST_GRID_END_LINE);
  Controls.Articles_Memo.Add(Shape.StartLine);
  Controls.ProgressBar1.SetMax(static_cast<int>(rows.RowCount()));
  std::string reply;
  reply.reserve(GridCapacity(rows));
  for (size_t row = 0; row < rows.RowCount(); ++row) {
    AppendValue(reply, rows.Value(row, fCode));
    if (Shape.CutSecondColumn) {
      AppendCutDesignation(reply, rows.Value(row, fSecond));
    } else {
      AppendValue(reply, rows.Value(row, fSecond));
    }
    AppendValue(reply, rows.Value(row, fThird));
  }
  DropLastSeparator(reply);
  Controls.Articles_Memo.Add(CONST_GRID_END_LINE);
  return reply;
}

}  // namespace

void TArticles_Form::FirstLoadGrilleArticles() {
  GrilleArticles.clear();
  enum { fCode, fDesignation, fPrixAchat, fPrixVente };
  const TElementRows rows =
      ReadRows(*ArticlesXMLDBMgr, {kCode, kDesignation, kPrixAchat, kPrixVente});
  if (CountsDiffer(rows, fCode, {fDesignation, fPrixVente, fPrixAchat})) {
    M->Error(
        "Vorelan_Server.FirstLoadGrilleArticles:pb de décompte de champs. Grille corrompue. "
        "Tailles : ",
        rows.ColumnCounts[fCode], rows.ColumnCounts[fDesignation], rows.ColumnCounts[fPrixAchat],
        rows.ColumnCounts[fPrixVente]);
  }
  Controls.Articles_Memo.Add("Chargement Grille Articles");
  Controls.ProgressBar1.SetMax(static_cast<int>(rows.RowCount()));
  GrilleArticles.reserve(rows.RowCount());
  for (size_t row = 0; row < rows.RowCount(); ++row) {
    std::string line;
    AppendValue(line, rows.Value(row, fCode));
    AppendCutDesignation(line, rows.Value(row, fDesignation));
    AppendValue(line, rows.Value(row, fPrixAchat));
    AppendValue(line, rows.Value(row, fPrixVente));
    DropLastSeparator(line);
    GrilleArticles.push_back(std::move(line));
  }
  Controls.Articles_Memo.Add(CONST_GRID_END_LINE);
}

std::string TArticles_Form::BuildGrilleArticles(const std::string& TheSrcIP) {
  GetUpdateListIdx(TheSrcIP, UpdateList(GrilleArticlesUpdates));
  FirstLoadGrilleArticles();
  std::string reply;
  reply.reserve(CachedGridSize(GrilleArticles));
  for (const std::string& line : GrilleArticles) {
    reply += line;
    reply += ';';
  }
  DropLastSeparator(reply);
  return reply;
}

std::string TArticles_Form::BuildGrilleArticlesPourExtracteur() {
  FirstLoadGrilleArticles();
  std::string reply;
  reply.reserve(CachedGridSize(GrilleArticles));
  for (const std::string& line : GrilleArticles) {
    // Code, purchase price, cut designation: fields 1, 3 and 2 of the line.
    const std::string_view fields(line);
    const size_t end1 = std::min(fields.find(GrilleArticlesDelimiter), fields.size());
    const size_t end2 = std::min(fields.find(GrilleArticlesDelimiter, end1 + 1), fields.size());
    const size_t end3 = std::min(fields.find(GrilleArticlesDelimiter, end2 + 1), fields.size());
    auto field = [&](size_t from, size_t to) {
      return from >= fields.size() ? std::string_view() : fields.substr(from, to - from);
    };
    reply.append(field(0, end1)) += ';';
    reply.append(field(end2 + 1, end3)) += ';';
    reply.append(field(end1 + 1, end2)) += ';';
  }
  DropLastSeparator(reply);
  return reply;
}

std::string TArticles_Form::BuildGrilleArticlesPourProd(const std::string& TheSrcIP) {
  GetUpdateListIdx(TheSrcIP, UpdateList(GrilleArticlesUpdatesPourProd));
  return BuildColumnGrid(*ArticlesXMLDBMgr, Controls, kProdGrid);
}

std::string TArticles_Form::BuildGrilleArticlesPourOrvine(const std::string&) {
  return BuildColumnGrid(*ArticlesXMLDBMgr, Controls, kOrvineGrid);
}

std::string TArticles_Form::BuildGrilleArticlesPourSite(const std::string&) {
  return BuildColumnGrid(*ArticlesXMLDBMgr, Controls, kSiteGrid);
}

std::string TArticles_Form::UpdateGrilleArticles(const std::string& TheSrcIP) {
  return TakePendingEntries(TheSrcIP, UpdateList(GrilleArticlesUpdates));
}

std::string TArticles_Form::UpdateGrilleArticlesPourProd(const std::string& TheSrcIP) {
  return TakePendingEntries(TheSrcIP, UpdateList(GrilleArticlesUpdatesPourProd));
}

}  // namespace vorelan
