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
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/catalogue/article_catalogue.h"
#include "app/catalogue/larticle_record.h"
#include "app/catalogue/lupdate_lists.h"
#include "log/lreport_limiter.h"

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
  if (Value.find(';') != std::string_view::npos) {
    std::replace(Grid.begin() + static_cast<std::ptrdiff_t>(at), Grid.end(), ';', ',');
  }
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

// Removes the trailing ";" of a grid, if any.
void DropLastSeparator(std::string& Grid) {
  if (!Grid.empty()) Grid.pop_back();
}

// What one pass over the articles gave besides the rows.
struct TGridRead {
  // For each field, the count of values of its column read.
  std::vector<int> ColumnCounts;
  size_t RowCount = 0;

  // True when one of the compared columns does not count as many values as
  // the code column.
  bool CountsDiffer(size_t CodeField, std::initializer_list<size_t> ComparedFields) const {
    for (const size_t field : ComparedFields) {
      if (ColumnCounts[field] != ColumnCounts[CodeField]) return true;
    }
    return false;
  }
};

// Hands Row the asked fields of each article, one call per article in
// document order, each row from its own article's values.
TGridRead ReadRows(const TXMLDBManager& Store, const std::vector<std::string>& Fields,
                   const std::function<void(const std::string_view* Values)>& Row) {
  TGridRead read;
  read.ColumnCounts =
      Store.ForEachRow(CONST_ARTICLE_LIST_PATH, Fields, [&](const std::string_view* Values) {
        ++read.RowCount;
        Row(Values);
      });
  return read;
}

// Rebuilds the general grid's line cache, one line per article (code, cut
// designation, purchase price, sale price), and in the same pass appends to
// each reply given the rows it sends: the general grid the lines themselves,
// the extractor's grid their fields 1, 3 and 2.
void LoadGeneralGrid(const TXMLDBManager& Store, std::vector<std::string>& lines,
                     TCatalogueOutput& Output, TReportLimits& Reports, std::string* General,
                     std::string* Extractor) {
  enum { fCode, fDesignation, fPrixAchat, fPrixVente };
  // The lines' buffers are kept from one build to the next.
  size_t used = 0;
  const TGridRead read = ReadRows(
      Store, {kCode, kDesignation, kPrixAchat, kPrixVente}, [&](const std::string_view* Values) {
        if (used == lines.size()) lines.emplace_back();
        std::string& line = lines[used++];
        line.clear();
        AppendValue(line, Values[fCode]);
        const size_t codeEnd = line.size();
        AppendCutDesignation(line, Values[fDesignation]);
        const size_t designationEnd = line.size();
        AppendValue(line, Values[fPrixAchat]);
        const size_t achatEnd = line.size();
        AppendValue(line, Values[fPrixVente]);
        DropLastSeparator(line);
        if (General != nullptr) General->append(line) += ';';
        if (Extractor != nullptr) {
          const std::string_view text(line);
          Extractor->append(text.substr(0, codeEnd));
          Extractor->append(text.substr(designationEnd, achatEnd - designationEnd));
          Extractor->append(text.substr(codeEnd, designationEnd - codeEnd));
        }
      });
  lines.resize(used);
  if (General != nullptr) DropLastSeparator(*General);
  if (Extractor != nullptr) DropLastSeparator(*Extractor);
  if (read.CountsDiffer(fCode, {fDesignation, fPrixVente, fPrixAchat})) {
    Reports.Error(
        "Vorelan_Server.FirstLoadGrilleArticles:pb de décompte de champs. Grille corrompue. "
        "Tailles : ",
        read.ColumnCounts[fCode], read.ColumnCounts[fDesignation], read.ColumnCounts[fPrixAchat],
        read.ColumnCounts[fPrixVente]);
  }
  Output.Report("Chargement Grille Articles");
  Output.SetProgressMax(static_cast<int>(read.RowCount));
  Output.Report(CONST_GRID_END_LINE);
}

// Every article as an update line of the given fields, in document order,
// the values as the grids send them (whole designations, as the article
// update's own entries carry them): what a client that fell too far behind
// is answered instead of its missed changes.
std::string UpdateLinesOfEveryArticle(const TXMLDBManager& Store,
                                      const std::vector<std::string>& Fields) {
  std::string lines;
  ReadRows(Store, Fields, [&](const std::string_view* Values) {
    for (size_t field = 0; field < Fields.size(); ++field) AppendValue(lines, Values[field]);
  });
  DropLastSeparator(lines);
  return lines;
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

// Builds a column grid, each row from its own article's values written
// straight into the reply, and writes its start and end lines into the
// request log.
std::string BuildColumnGrid(const TXMLDBManager& Store, TCatalogueOutput& Output,
                            TReportLimits& Reports, const TColumnGridShape& Shape) {
  enum { fCode, fSecond, fThird };
  std::string reply;
  const TGridRead read =
      ReadRows(Store, {Shape.Columns[fCode], Shape.Columns[fSecond], Shape.Columns[fThird]},
               [&](const std::string_view* Values) {
                 AppendValue(reply, Values[fCode]);
                 if (Shape.CutSecondColumn) {
                   AppendCutDesignation(reply, Values[fSecond]);
                 } else {
                   AppendValue(reply, Values[fSecond]);
                 }
                 AppendValue(reply, Values[fThird]);
               });
  DropLastSeparator(reply);
  if (read.CountsDiffer(fCode, {fSecond, fThird})) {
    Reports.Error(Shape.CountErrorText, read.ColumnCounts[fCode], read.ColumnCounts[fSecond],
                  read.ColumnCounts[fThird]);
  }
  if (Shape.EndLineFirst) Output.Report(CONST_GRID_END_LINE);
  Output.Report(Shape.StartLine);
  Output.SetProgressMax(static_cast<int>(read.RowCount));
  Output.Report(CONST_GRID_END_LINE);
  return reply;
}

}  // namespace

void TArticleCatalogue::FirstLoadGrilleArticles() {
  LoadGeneralGrid(*fStore, GrilleArticles, fOutput, fReports, nullptr, nullptr);
}

std::string TArticleCatalogue::BuildGrilleArticles(const std::string& TheSrcIP) {
  GrilleArticlesUpdates.Register(TheSrcIP, fClock.Now());
  std::string reply;
  LoadGeneralGrid(*fStore, GrilleArticles, fOutput, fReports, &reply, nullptr);
  return reply;
}

std::string TArticleCatalogue::BuildGrilleArticlesPourExtracteur() {
  std::string reply;
  LoadGeneralGrid(*fStore, GrilleArticles, fOutput, fReports, nullptr, &reply);
  return reply;
}

std::string TArticleCatalogue::BuildGrilleArticlesPourProd(const std::string& TheSrcIP) {
  GrilleArticlesUpdatesPourProd.Register(TheSrcIP, fClock.Now());
  return BuildColumnGrid(*fStore, fOutput, fReports, kProdGrid);
}

std::string TArticleCatalogue::BuildGrilleArticlesPourOrvine(const std::string&) {
  return BuildColumnGrid(*fStore, fOutput, fReports, kOrvineGrid);
}

std::string TArticleCatalogue::BuildGrilleArticlesPourSite(const std::string&) {
  return BuildColumnGrid(*fStore, fOutput, fReports, kSiteGrid);
}

std::string TArticleCatalogue::UpdateGrilleArticles(const std::string& TheSrcIP) {
  return GrilleArticlesUpdates.TakeUpdates(TheSrcIP, fClock.Now(), [this] {
    return UpdateLinesOfEveryArticle(*fStore, {kCode, kDesignation, kPrixAchat, kPrixVente});
  });
}

std::string TArticleCatalogue::UpdateGrilleArticlesPourProd(const std::string& TheSrcIP) {
  return GrilleArticlesUpdatesPourProd.TakeUpdates(TheSrcIP, fClock.Now(), [this] {
    return UpdateLinesOfEveryArticle(*fStore, {kCode, kCodeBarre});
  });
}

}  // namespace vorelan
