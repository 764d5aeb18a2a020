// The works of the maintenance buttons that walk the articles: the catalogue
// check and repair, and the article listing (app/catalogue/maintenance_works.h).
//
// The check lists every fault it finds in the request log, corrects what can
// be corrected (designation spaces, the coefficient, the weight, an empty
// barcode list, missing counters) and has the catalogue file written anew
// once it is over.
// The grids pair the values of different fields by position, so those gaps
// would shift columns onto other articles; the check fills them.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "app/catalogue/article_catalogue.h"
#include "app/catalogue/larticle_record.h"
#include "app/catalogue/maintenance_works.h"
#include "base/lutils_unit.h"
#include "log/ltrace_unit.h"
#include "text/lstring_manager_unit.h"

namespace vorelan {

namespace {

constexpr int kMaxWeight = 20000;
constexpr double kMinPurchasePriceForCoeff = 0.1;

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
  TArticleCheck(TXMLDBManager& Store, TChangeJournal& Journal, TCatalogueOutput& Output,
                const std::string& Code)
      : fStore(Store), fJournal(Journal), fOutput(Output), CurArticle(Code), CurReq(Entete(Code)) {}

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
  void Report(const std::string& Text) { fOutput.Report(CurArticle + Text); }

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
  TCatalogueOutput& fOutput;
  const std::string CurArticle;
  const std::string CurReq;
  bool fWritable = true;
};

// The file as last written, read in pieces for the records it holds broken:
// an article's start tag must be followed by its `code` line. Only reported;
// the record is not touched here.
//
// Lines end with LF, CR LF or CR; a last line end makes no extra empty line.
// The file is opened for each step and let go of in between: a checkpoint
// may replace it then (Windows renames no file over one held open). A file
// replaced during the scan is scanned again from its start, and the scan
// waits while a checkpoint runs: what it reports is one file's, whole.
class TIncompleteRecordScan {
 public:
  TIncompleteRecordScan(TFileSystem& AFiles, std::string AFileName, const TCatalogueLog& ALog)
      : fFiles(AFiles), fFileName(std::move(AFileName)), fLog(ALog) {}

  // Reads on within ABudget (a piece of the file an item); true once the
  // whole file is read (or cannot be: then nothing more is reported).
  bool Step(TStepBudget& ABudget) {
    if (!ABudget.Whole() && fLog.CheckpointRunning()) return false;
    std::string why;
    const std::unique_ptr<TFile> file = fFiles.OpenForReading(fFileName, why);
    TFileIdentity identity;
    if (!file || !file->Identity(identity)) return true;
    if (fStarted && !(identity.SameFileAs(fIdentity) && identity.SameSizeAndTime(fIdentity))) {
      fState = TState{};
    }
    fStarted = true;
    fIdentity = identity;
    fPiece.resize(kPieceBytes);
    for (;;) {
      size_t got = 0;
      if (!file->ReadAt(fState.Offset, fPiece.data(), fPiece.size(), got, why)) got = 0;
      fState.Offset += got;
      Scan(fPiece.data(), fPiece.data() + got);
      if (got < fPiece.size()) {
        if (!fState.Partial.empty()) Line(fState.Partial);
        return true;
      }
      if (ABudget.Spent()) return false;
    }
  }

  // The report's lines, in the file's order.
  const std::vector<std::string>& Found() const { return fState.Found; }

 private:
  static constexpr size_t kPieceBytes = size_t{1} << 20;

  // Where each byte is found from At on, or End when it is not there.
  static const char* Next(const char* At, const char* End, char Byte) {
    const void* found = std::memchr(At, Byte, static_cast<size_t>(End - At));
    return found ? static_cast<const char*>(found) : End;
  }

  // The lines a piece ends, the start of the one it leaves open kept.
  void Scan(const char* At, const char* End) {
    if (fState.AfterCR && At < End) {
      fState.AfterCR = false;
      if (*At == '\n') ++At;
    }
    const char* cr = Next(At, End, '\r');
    const char* lf = Next(At, End, '\n');
    while (At < End) {
      const char* end = std::min(cr, lf);
      if (end == End) {
        fState.Partial.append(At, static_cast<size_t>(End - At));
        return;
      }
      const std::string_view text(At, static_cast<size_t>(end - At));
      if (fState.Partial.empty()) {
        Line(text);
      } else {
        fState.Partial.append(text);
        Line(fState.Partial);
        fState.Partial.clear();
      }
      At = end + 1;
      if (*end == '\r') {
        if (At == End) {
          fState.AfterCR = true;
        } else if (*At == '\n') {
          ++At;
        }
      }
      if (cr < At) cr = Next(At, End, '\r');
      if (lf < At) lf = Next(At, End, '\n');
    }
  }

  // One whole line, the one after the previous.
  void Line(std::string_view Text) {
    if (fState.Lines > 0 && fState.PreviousOpens && Text.find("<code>") == std::string_view::npos) {
      fState.Found.push_back("Article incomplet ligne " + std::to_string(fState.Lines - 1) + " " +
                             fState.Previous);
    }
    fState.PreviousOpens = Text.find("<article code=\"") != std::string_view::npos;
    if (fState.PreviousOpens) fState.Previous.assign(Text);
    ++fState.Lines;
  }

  TFileSystem& fFiles;
  const std::string fFileName;
  const TCatalogueLog& fLog;
  // The file being scanned, once a step has opened it.
  bool fStarted = false;
  TFileIdentity fIdentity;
  std::string fPiece;
  // What the scan of that file has come to.
  struct TState {
    uint64_t Offset = 0;
    // The start of a line the last piece cut, and whether it ended on a CR
    // whose LF may open the next piece.
    std::string Partial;
    bool AfterCR = false;
    // Lines seen, and whether the last of them opens an article (its text).
    size_t Lines = 0;
    bool PreviousOpens = false;
    std::string Previous;
    std::vector<std::string> Found;
  } fState;
};

// A walk of the articles the catalogue holds when it starts, in document
// order; an article a request deletes before the walk reaches it is passed
// over.
class TArticleWalk : public TMaintenanceWork {
 public:
  explicit TArticleWalk(const TMaintenanceTarget& ATarget) : fTarget(ATarget) {}
  void ArticleDeleted(const std::string& ACode) override { fDeleted.insert(ACode); }

 protected:
  void TakeCodes() {
    SM->FieldsToStringList(fTarget.Store.Get(ArticleColumn(CONST_FIELD_CODE), -1), ';', &fCodes, 1);
  }
  // Whether the walk passes over ACode: deleted since it started, and no
  // article carries it again.
  bool Gone(const std::string& ACode) const {
    return fDeleted.count(ACode) > 0 && fTarget.Store.Count(Entete(ACode)) == 0;
  }
  // The bar counts the articles walked; a request may have used it between
  // two steps.
  void ShowBarRange() {
    TCatalogueOutput& out = fTarget.Output;
    if (out.ProgressMax() != static_cast<int>(fCodes.size())) {
      out.SetProgressMax(static_cast<int>(fCodes.size()));
    }
  }
  // Walks on within ABudget, Visit taking each article not gone; true once
  // the last one is walked.
  template <class TVisit>
  bool Walk(TStepBudget& ABudget, TVisit Visit) {
    TCatalogueOutput& out = fTarget.Output;
    while (fNext < fCodes.size()) {
      const std::string& code = fCodes[fNext++];
      out.SetProgress(static_cast<int>(fNext));
      out.ShowProgress();
      if (!Gone(code)) Visit(code);
      if (fNext < fCodes.size() && ABudget.Spent()) return false;
    }
    return true;
  }

  const TMaintenanceTarget fTarget;
  std::vector<std::string> fCodes;

 private:
  size_t fNext = 0;
  std::unordered_set<std::string> fDeleted;
};

class TCatalogueCheckWork : public TArticleWalk {
 public:
  explicit TCatalogueCheckWork(const TMaintenanceTarget& ATarget)
      : TArticleWalk(ATarget),
        fScan(ATarget.Store.FileSystem(), ATarget.Store.DBFileName(), ATarget.Log) {}

  bool Step(TStepBudget& ABudget) override {
    TCatalogueOutput& out = fTarget.Output;
    if (fPhase == TPhase::Start) {
      TakeCodes();
      out.Report("ANALYSE BASE ARTICLES.XML");
      out.SetProgressMax(static_cast<int>(fCodes.size()));
      M->Mess("Analyse physique du fichier");
      fPhase = TPhase::File;
    }
    if (fPhase == TPhase::File) {
      if (!fScan.Step(ABudget)) return false;
      for (const std::string& line : fScan.Found()) out.Report(line);
      fPhase = TPhase::Articles;
    }
    ShowBarRange();
    if (!Walk(ABudget, [&](const std::string& code) {
          TArticleCheck(fTarget.Store, fTarget.Journal, out, code).Run();
        })) {
      return false;
    }
    out.ShowReports();
    // The corrections are durable with the log like any change; the file
    // shows them as soon as a checkpoint can write it.
    fTarget.Log.EndOfChange();
    fTarget.Log.RequestCheckpoint();
    return true;
  }

 private:
  enum class TPhase { Start, File, Articles };
  TPhase fPhase = TPhase::Start;
  TIncompleteRecordScan fScan;
};

class TArticleListingWork : public TArticleWalk {
 public:
  using TArticleWalk::TArticleWalk;

  bool Step(TStepBudget& ABudget) override {
    if (!fStarted) {
      fStarted = true;
      TakeCodes();
      fTarget.Output.SetProgressMax(static_cast<int>(fCodes.size()));
      fTarget.Output.ShowProgress();
    }
    ShowBarRange();
    return Walk(ABudget, [&](const std::string& code) {
      const std::string line =
          code + ";" + fTarget.Store.Get(ArticleField(code, CONST_FIELD_DESIGNATION), -1) + ";" +
          fTarget.Store.Get(ArticleField(code, CONST_FIELD_PRIX_VENTE), -1);
      M->Mess(line);
      fTarget.Output.List(line);
    });
  }

 private:
  bool fStarted = false;
};

}  // namespace

std::unique_ptr<TMaintenanceWork> CatalogueCheckWork(const TMaintenanceTarget& ATarget) {
  return std::make_unique<TCatalogueCheckWork>(ATarget);
}

std::unique_ptr<TMaintenanceWork> ArticleListingWork(const TMaintenanceTarget& ATarget) {
  return std::make_unique<TArticleListingWork>(ATarget);
}

void TArticleCatalogue::CheckAndRepair() {
  CatalogueCheckWork({*fStore, *fLog, fJournal, fClock, fOutput, fReports})->RunInOneGo();
}

void TArticleCatalogue::ListArticles() {
  ArticleListingWork({*fStore, *fLog, fJournal, fClock, fOutput, fReports})->RunInOneGo();
}

}  // namespace vorelan
