// The four maintenance buttons of the main window: the catalogue check and
// repair, the article listing, the stock list and the statistics list.
//
// The check lists every fault it finds in the request log, corrects what can
// be corrected (designation spaces, the coefficient, the weight, an empty
// barcode list, missing counters) and has the catalogue file written anew
// once it is over.
// The grids pair the values of different fields by position, so those gaps
// would shift columns onto other articles; the check fills them.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/article_catalogue.h"
#include "app/larticle_record.h"
#include "base/lutils_unit.h"
#include "log/ltrace_unit.h"
#include "text/lstring_manager_unit.h"

namespace vorelan {

namespace {

constexpr int kMaxWeight = 20000;
constexpr double kMinPurchasePriceForCoeff = 0.1;

// Reads a text file line by line, whatever its line ends, without holding
// the whole file: the catalogue may be tens of megabytes.
class TLineReader {
 public:
  explicit TLineReader(const std::string& FileName) : fIn(FileName, std::ios::binary) {}
  // The next line without its end; false at the end of the file (a final
  // line end does not make an extra empty line).
  bool Next(std::string& Line) {
    Line.clear();
    bool any = false;
    for (int c = fIn.get(); c != EOF; c = fIn.get()) {
      any = true;
      if (c == '\n') return true;
      if (c == '\r') {
        if (fIn.peek() == '\n') fIn.get();
        return true;
      }
      Line += static_cast<char>(c);
    }
    return any;
  }

 private:
  std::ifstream fIn;
};

// A number as decimal text with "," (never an exponent), as the coefficient
// rule compares it after rounding.
std::string DecimalText(double Value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.15g", Value);
  std::string result = text;
  if (result.find_first_of("eEn") != std::string::npos) {
    std::vector<char> wide(400);
    std::snprintf(wide.data(), wide.size(), "%.15f", Value);
    result = wide.data();
  }
  for (char& c : result) {
    if (c == '.') c = ',';
  }
  return result;
}

// A real with its fractional part dropped (toward zero), as integer text.
std::string TruncatedIntegerText(double Value) {
  std::vector<char> text(400);
  std::snprintf(text.data(), text.size(), "%.0f", std::trunc(Value));
  std::string result = text.data();
  return result == "-0" ? "0" : result;
}

// The checks of one article, reading and writing through its prefix.
class TArticleCheck {
 public:
  TArticleCheck(TXMLDBManager& Store, TChangeJournal& Journal, TMemo& Log, const std::string& Code)
      : fStore(Store), fJournal(Journal), fLog(Log), CurArticle(Code), CurReq(Entete(Code)) {}

  void Run() {
    CheckConsistency();
    CheckDesignation();
    CheckPrices();
    CheckWeight();
    CheckBarCodes();
    for (const char* counter : CONST_ARTICLE_COUNTERS) CheckCounter(counter);
  }

 private:
  std::string Read(const std::string& Field) { return fStore.Get(CurReq + "." + Field, -1); }
  // A correction is written only into an article that exists (one carries
  // the code as its attribute): writing through the prefix of a code no
  // article carries would create one. Each one is journaled with the value
  // it replaces.
  void Write(const std::string& Field, const std::string& Old, const std::string& New) {
    if (!fWritable) return;
    const std::string path = CurReq + "." + Field;
    fStore.Put(path + "=" + EscapePathValue(New));
    fJournal.RecordCorrection(path, Old, New);
  }
  void Report(const std::string& Text) { fLog.Add(CurArticle + Text); }

  // 1: the `code` leaf must give back exactly the code of the `code`
  // attribute, once. Whether the article exists is the attribute's say: an
  // article without its `code` leaf still gets its corrections.
  void CheckConsistency() {
    if (Read(CONST_FIELD_CODE) != CurArticle) Report(" Erreur de consistence Code Article");
    fWritable = fStore.Count(CurReq) > 0;
  }

  // 2: a designation that fails the check loses its doubled spaces, then
  // the spaces at its ends.
  void CheckDesignation() {
    std::string designation = Read(CONST_FIELD_DESIGNATION);
    if (SM->CheckType(designation, tsDesignationCorrecte)) return;
    Report(" Designation incorrecte " + designation);
    if (SM->MyStrPos("  ", designation) > 0) {
      const std::string old = designation;
      designation = SM->MyReplace(designation, "  ", " ");
      Write(CONST_FIELD_DESIGNATION, old, designation);
    }
    if (SM->BeginsBy(designation, " ") || SM->EndsBy(designation, " ")) {
      const std::string old = designation;
      designation = SM->MonTrim(designation, ' ');
      Write(CONST_FIELD_DESIGNATION, old, designation);
    }
  }

  // 3 to 8: prices are only reported; the coefficient is recomputed from them.
  void CheckPrices() {
    const std::string pxAchat = Read(CONST_FIELD_PRIX_ACHAT);
    const std::string pxVente = Read(CONST_FIELD_PRIX_VENTE);
    std::string coeff = Read(CONST_FIELD_COEFF);
    if (!SM->CheckType(pxAchat, tsPrixCorrect)) Report(" Prix d'achat incorrect " + pxAchat);
    if (!SM->CheckType(pxVente, tsPrixCorrect)) Report(" Prix de vente incorrect " + pxVente);
    const bool pricesAreReals = SM->IsAReal(pxAchat) && SM->IsAReal(pxVente);
    const double achat = pricesAreReals ? SM->MyStrToFloat(pxAchat) : 0;
    const double vente = pricesAreReals ? SM->MyStrToFloat(pxVente) : 0;
    if (pricesAreReals && !(vente > achat)) {
      Report(" Prix d'achat " + pxAchat + " supérieur ou égal au prix de vente " + pxVente);
    }
    if (!SM->CheckType(coeff, tsPrixCorrect)) Report(" Coeff incorrect " + coeff);
    if (pricesAreReals && SM->IsAReal(coeff) && achat > kMinPurchasePriceForCoeff) {
      // The quotient written either way passes: "1,5" as the price format
      // gives it, or "1,50" with two decimals as clients store it. Anything
      // else is replaced by the two-decimal form.
      const std::string quotient = DecimalText(vente / achat);
      const std::string expected = SM->FormatRealStringStrict(quotient, ',', 2);
      if (coeff != expected && coeff != SM->FormatRealString(quotient, ',', 2)) {
        Report(" Coeff " + coeff + " devrait etre " + expected);
        Write(CONST_FIELD_COEFF, coeff, expected);
        coeff = expected;
      }
    }
    if (SM->IsAReal(coeff) && !ComprisEntre(SM->MyStrToFloat(coeff), 1.0, 3.0)) {
      Report(" Coeff " + coeff + " devrait etre compris entre 1 et 3");
    }
  }

  // 9: an integer weight from 0 to 20000; an empty one becomes 0 and a real
  // one loses its fractional part.
  void CheckWeight() {
    const std::string poids = Read(CONST_FIELD_POIDS);
    const bool isInteger = SM->IsAInteger(poids);
    if (poids.empty() || !isInteger) Report(" Poids incorrect --" + poids);
    if (isInteger && !ComprisEntre(SM->MyStrToFloat(poids), 0.0, double(kMaxWeight))) {
      Report(" Poids doit etre compris entre 0 et 20000");
    }
    if (poids.empty()) {
      Write(CONST_FIELD_POIDS, poids, "0");
    } else if (!isInteger && SM->IsAReal(poids)) {
      Write(CONST_FIELD_POIDS, poids, TruncatedIntegerText(SM->MyStrToFloat(poids)));
    }
  }

  // 10: an article without barcode holds "-".
  void CheckBarCodes() {
    if (!Read(CONST_FIELD_CODE_BARRE).empty()) return;
    Report(" Code Barre ne doit pas etre vide");
    Write(CONST_FIELD_CODE_BARRE, "", CONST_NO_BARCODE);
  }

  // 11 to 14: each counter must hold exactly one value.
  void CheckCounter(const std::string& Counter) {
    const std::string value = Read(std::string(CONST_STATS) + "." + Counter);
    if (SM->FieldCount(value, ';') == 1) return;
    Report(" Stats." + Counter + " ne doit pas etre vide");
    Write(std::string(CONST_STATS) + "." + Counter, value, "0");
  }

  TXMLDBManager& fStore;
  TChangeJournal& fJournal;
  TMemo& fLog;
  const std::string CurArticle;
  const std::string CurReq;
  bool fWritable = true;
};

}  // namespace

void TArticleCatalogue::CheckAndRepair() {
  TMemo& log = fWindow.RequestLog;
  TProgressBar& bar = fWindow.Progress;
  std::vector<std::string> codes;
  SM->FieldsToStringList(fStore->Get(ArticleColumn(CONST_FIELD_CODE), -1), ';', &codes, 1);
  log.Add("ANALYSE BASE ARTICLES.XML");
  bar.SetMax(static_cast<int>(codes.size()));
  M->Mess("Analyse physique du fichier");

  // The file as last written: an article's start tag must be followed by its
  // `code` line. Only reported; the record is not touched here. Closed
  // before the checkpoint below: Windows replaces no file held open
  // elsewhere.
  {
    TLineReader file(fStore->DBFileName());
    std::string previous;
    std::string line;
    if (file.Next(previous)) {
      for (size_t i = 0; file.Next(line); ++i, previous.swap(line)) {
        if (previous.find("<article code=\"") != std::string::npos &&
            line.find("<code>") == std::string::npos) {
          log.Add("Article incomplet ligne " + std::to_string(i) + " " + previous);
        }
      }
    }
  }

  for (size_t i = 0; i < codes.size(); ++i) {
    bar.SetPosition(static_cast<int>(i + 1));
    bar.Repaint();
    TArticleCheck(*fStore, fJournal, log, codes[i]).Run();
  }
  log.Repaint();
  // The corrections are durable with the log like any change; the file
  // shows them as soon as a checkpoint can write it.
  EndOfChange();
  fLog->RequestCheckpoint();
}

void TArticleCatalogue::ListArticles() {
  TProgressBar& bar = fWindow.Progress;
  std::vector<std::string> codes;
  SM->FieldsToStringList(fStore->Get(ArticleColumn(CONST_FIELD_CODE), -1), ';', &codes, 1);
  bar.SetMax(static_cast<int>(codes.size()));
  bar.Repaint();
  for (size_t i = 0; i < codes.size(); ++i) {
    bar.SetPosition(static_cast<int>(i + 1));
    bar.Repaint();
    const std::string line = codes[i] + ";" +
                             fStore->Get(ArticleField(codes[i], CONST_FIELD_DESIGNATION), -1) +
                             ";" + fStore->Get(ArticleField(codes[i], CONST_FIELD_PRIX_VENTE), -1);
    M->Mess(line);
    fWindow.Listing.Add(line);
  }
}

}  // namespace vorelan
