// The loaded catalogue and everything the article operations work on: the
// store, the general grid's line cache, the per-client update lists of the
// general and production grids, the history of added barcodes, and the parts
// of the main window they write to (the request log, the listing box, the
// progress bar). Each operation a client request or a maintenance button
// names is a member; their bodies live in app/commands/, one file per family.
//
// A catalogue exists only once loaded: the main window owns it from then on,
// and whether the server has one is the window's single question.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/change_journal.h"
#include "app/lupdate_lists.h"
#include "app/vorelan_clock.h"
#include "log/lreport_limiter.h"
#include "platform/memo.h"
#include "platform/progress_bar.h"
#include "store/lxmldbmanager_unit.h"

namespace vorelan {

// The parts of the main window the operations write to; they outlive the
// catalogue.
struct TCatalogueWindow {
  TMemo& RequestLog;
  TMemo& Listing;
  TProgressBar& Progress;
};

class TArticleCatalogue {
 public:
  // REQUIRES: AStore is a loaded store. AClock and AJournal outlive the
  // catalogue; every change the operations make is recorded in AJournal.
  TArticleCatalogue(std::unique_ptr<TXMLDBManager> AStore, const TClock& AClock,
                    TChangeJournal& AJournal, TCatalogueWindow AWindow);
  TArticleCatalogue(const TArticleCatalogue&) = delete;
  TArticleCatalogue& operator=(const TArticleCatalogue&) = delete;

  TXMLDBManager& Store() { return *fStore; }
  const TXMLDBManager& Store() const { return *fStore; }

  // Writes the catalogue to its file; false when that failed (reported by the
  // store, the previous file kept). OnSaved runs after each save that worked.
  bool Save();
  std::function<void()> OnSaved;
  // The same save in steps, requests answered between them while the disk
  // writes (see TXMLDBManager); OnSaved runs once a step ends it saved.
  bool BeginSave() { return fStore->BeginSave(); }
  TSaveStep ContinueSave();
  // What an operation calls once it has changed the catalogue: saves, or,
  // while a TSavesDeferred lives (the server saves the changes of several
  // requests at once before answering any of them), leaves it to that save
  // and answers true.
  bool SaveChange() { return fSavesDeferred || Save(); }
  // The process is about to end: the store, saved already, is left to the
  // system instead of being freed node by node. Nothing may use the
  // catalogue afterwards.
  void LeaveToProcessExit();

  // Loads the history of added barcodes from ./Data/NewBarCodes.txt (none
  // yet is an empty history).
  void LoadBarCodeHistory();

  // --- Editing: one article's fields, its creation, change and deletion -------
  std::string BuildArticleInfo(const std::string& AnArticleCode);
  std::string UpdateArticle(const std::string& TheDatas);
  std::string DeleteArticle(const std::string& ACode);
  // Answers its pattern unchanged; no search is made.
  std::string RechercheArticle(const std::string& Pattern);

  // --- Barcodes and CIP13 codes of existing articles ----------------------------
  std::string AddBarCode(const std::string& TheDatas);
  std::string AddCip13(const std::string& TheDatas);

  // --- Grids and per-client updates --------------------------------------------
  std::string BuildGrilleArticles(const std::string& TheSrcIP);
  std::string UpdateGrilleArticles(const std::string& TheSrcIP);
  std::string BuildGrilleArticlesPourProd(const std::string& TheSrcIP);
  std::string UpdateGrilleArticlesPourProd(const std::string& TheSrcIP);
  std::string BuildGrilleArticlesPourOrvine(const std::string& TheSrcIP);
  std::string BuildGrilleArticlesPourSite(const std::string& TheSrcIP);
  std::string BuildGrilleArticlesPourExtracteur();
  // Rebuilds GrilleArticles from the catalogue, one line per article.
  void FirstLoadGrilleArticles();

  // --- Statistics, scans and stock ----------------------------------------------
  std::string UpdateStatsArticles(const std::string& TheDatas);
  std::string BuildStatsArticles();
  std::string ScanArticle(const std::string& ACode, bool MettreEnStock);
  std::string ReaffecterArticle(const std::string& ACode);
  std::string BuildStockArticles();

  // --- Catalogue check and listing ------------------------------------------------
  // Lists every fault in the request log, corrects what can be corrected and
  // saves once at the end.
  void CheckAndRepair();
  // Writes code;designation;sale price of every article into the listing box.
  void ListArticles();

  // The general grid's line cache, one ";"-separated line per article.
  std::vector<std::string> GrilleArticles;
  // Per-client pending changes of the general and the production grids.
  TGrilleUpdatesList GrilleArticlesUpdates;
  TGrilleUpdatesList GrilleArticlesUpdatesPourProd;
  // Barcodes added since the history file was started, oldest first; the
  // whole history is written to ./Data/NewBarCodes.txt after each addition.
  std::vector<std::string> AddedBarCodes;
  // Requests with text the catalogue cannot hold come from outside at any
  // rate: a burst is reported in full, the rest summarised.
  TReportLimiter UnstorableTextReports;

 private:
  // Adds ALine to the barcode history and writes the whole history; false
  // (reported) when the file could not be written.
  bool AddToBarCodeHistory(const std::string& ALine);

  std::unique_ptr<TXMLDBManager> fStore;
  const TClock& fClock;
  TChangeJournal& fJournal;
  TCatalogueWindow fWindow;
  bool fSavesDeferred = false;
  friend class TSavesDeferred;
};

// While it lives, the operations of ACatalogue (none when null) leave their
// saves to the one who holds it.
class TSavesDeferred {
 public:
  explicit TSavesDeferred(TArticleCatalogue* ACatalogue) : fCatalogue(ACatalogue) {
    if (fCatalogue) fCatalogue->fSavesDeferred = true;
  }
  ~TSavesDeferred() {
    if (fCatalogue) fCatalogue->fSavesDeferred = false;
  }
  TSavesDeferred(const TSavesDeferred&) = delete;
  TSavesDeferred& operator=(const TSavesDeferred&) = delete;

 private:
  TArticleCatalogue* fCatalogue;
};

}  // namespace vorelan
