// The loaded catalogue and everything the article operations work on: the
// store and its write-ahead log, the general grid's line cache, the
// per-client update lists of the general and production grids, the history
// of added barcodes, and where they write what the operator reads (the
// request log, the listing box, the progress bar). Each operation a client
// request or a maintenance button names is a member; their bodies live in
// app/catalogue/commands/, one file per family, and the command table below
// the class gives each request keyword its operation.
//
// The operations change the store and answer at once; what makes their
// changes durable is the log (store/catalogue_log.h): whoever runs an
// operation ends the change (EndOfChange) and, for a reply, waits for it.
//
// A catalogue exists only once loaded: the main window owns it from then on,
// and whether the server has one is the window's single question.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/catalogue/catalogue_output.h"
#include "app/catalogue/change_journal.h"
#include "app/catalogue/command_table.h"
#include "app/catalogue/lupdate_lists.h"
#include "app/catalogue/vorelan_clock.h"
#include "log/lreport_limiter.h"
#include "store/catalogue_log.h"
#include "store/lxmldbmanager_unit.h"

namespace vorelan {

class TArticleCatalogue {
 public:
  // Makes the store's write-ahead log: the one who runs the loop gives it
  // its disk writer and timers.
  using TLogMaker = std::function<std::unique_ptr<TCatalogueLog>(TXMLDBManager&)>;

  // REQUIRES: AStore is a loaded store. AClock, AJournal, AOutput and
  // AReports outlive the catalogue; every change the operations make is
  // recorded in AJournal, and every report a request makes them write goes
  // through AReports.
  TArticleCatalogue(std::unique_ptr<TXMLDBManager> AStore, const TLogMaker& AMakeLog,
                    const TClock& AClock, TChangeJournal& AJournal, TCatalogueOutput& AOutput,
                    TReportLimits& AReports);
  ~TArticleCatalogue();
  TArticleCatalogue(const TArticleCatalogue&) = delete;
  TArticleCatalogue& operator=(const TArticleCatalogue&) = delete;

  TXMLDBManager& Store() { return *fStore; }
  const TXMLDBManager& Store() const { return *fStore; }
  TCatalogueLog& Log() { return *fLog; }

  // Replays the log left by the last run and loads the history of added
  // barcodes: what the start does once the catalogue is read. False with a
  // reason for the operator when the log cannot be replayed.
  bool Recover(std::string& Reason);
  // The changes an operation made become the log's next frame; answers the
  // frame its reply waits for.
  uint64_t EndOfChange() { return fLog->EndOfChange(); }
  // Every change durable and the catalogue file holding them all, here and
  // now (the stop); false with Reason when not (see TCatalogueLog::Close).
  bool Close(std::string& Reason) { return fLog->Close(Reason); }
  // The process is about to end: the store, written already, is left to the
  // system instead of being freed node by node. Nothing may use the
  // catalogue afterwards.
  void LeaveToProcessExit();

  // Loads the history of added barcodes from ./Data/NewBarCodes.txt (none
  // yet is an empty history), written again in its own layout first when
  // another wrote it: each addition adds its line at the file's end.
  void LoadBarCodeHistory();

  // --- Editing: one article's fields, its creation, change and deletion -------
  std::string BuildArticleInfo(const std::string& AnArticleCode);
  std::string UpdateArticle(const std::string& TheDatas);
  // Tells OnArticleDeleted, whether an article carried ACode or not.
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
  // ScanArticle as the two scan requests name it: out of stock, in stock.
  std::string ScanArticleOnly(const std::string& ACode) { return ScanArticle(ACode, false); }
  std::string ScanArticleInStock(const std::string& ACode) { return ScanArticle(ACode, true); }
  std::string ReaffecterArticle(const std::string& ACode);
  std::string BuildStockArticles();

  // --- Catalogue check and listing ------------------------------------------------
  // Lists every fault in the request log, corrects what can be corrected and
  // has the catalogue file written anew once it is over.
  void CheckAndRepair();
  // Writes code;designation;sale price of every article into the listing box.
  void ListArticles();

  // The general grid's line cache, one ";"-separated line per article.
  std::vector<std::string> GrilleArticles;
  // Per-client pending changes of the general and the production grids.
  TGrilleUpdatesList GrilleArticlesUpdates;
  TGrilleUpdatesList GrilleArticlesUpdatesPourProd;
  // Barcodes added since the history file was started, oldest first; each
  // addition adds its line to ./Data/NewBarCodes.txt.
  std::vector<std::string> AddedBarCodes;

  // After each DELETEARTICLE: a maintenance run under way passes over the
  // article from then on.
  std::function<void(const std::string& ACode)> OnArticleDeleted;

 private:
  // Adds ALine to the barcode history and to the end of its file.
  void AddToBarCodeHistory(const std::string& ALine);

  std::unique_ptr<TXMLDBManager> fStore;
  std::unique_ptr<TCatalogueLog> fLog;
  const TClock& fClock;
  TChangeJournal& fJournal;
  TCatalogueOutput& fOutput;
  // Requests come from outside at any rate: what they make the operations
  // report is written within each kind's limit.
  TReportLimits& fReports;
};

// The command table: each request keyword, the operation it runs, and
// whether it changes the catalogue or the barcode history (only the
// EditingClients may then run it).
inline constexpr TCommand kCommandTable[] = {
    // Grids and per-client updates.
    {"GRILLEARTICLES", WithSrcIP<&TArticleCatalogue::BuildGrilleArticles>},
    {"UPDATEGRILLEARTICLES", WithSrcIP<&TArticleCatalogue::UpdateGrilleArticles>},
    {"GRILLEARTICLESTELSUN", WithSrcIP<&TArticleCatalogue::BuildGrilleArticlesPourProd>},
    {"UPDATEGRILLEARTICLESTELSUN", WithSrcIP<&TArticleCatalogue::UpdateGrilleArticlesPourProd>},
    {"GRILLEARTICLESORVINE", WithSrcIP<&TArticleCatalogue::BuildGrilleArticlesPourOrvine>},
    {"GRILLEARTICLESSITE", WithSrcIP<&TArticleCatalogue::BuildGrilleArticlesPourSite>},
    // Editing.
    {"INFOARTICLE", WithMsg<&TArticleCatalogue::BuildArticleInfo>},
    {"UPDATEARTICLE", WithMsg<&TArticleCatalogue::UpdateArticle>, true},
    {"DELETEARTICLE", WithMsg<&TArticleCatalogue::DeleteArticle>, true},
    {"RECHERCHEARTICLE", WithMsg<&TArticleCatalogue::RechercheArticle>},
    // Barcodes.
    {"ADDBARCODE", WithMsg<&TArticleCatalogue::AddBarCode>, true},
    {"ADDCIP13", WithMsg<&TArticleCatalogue::AddCip13>, true},
    // Statistics, scans and stock.
    {"UPDATESTATSARTICLES", WithMsg<&TArticleCatalogue::UpdateStatsArticles>, true},
    {"STATSARTICLES", WithoutMsg<&TArticleCatalogue::BuildStatsArticles>},
    {"ARTICLESCAN", WithMsg<&TArticleCatalogue::ScanArticleOnly>, true},
    {"ARTICLESCANSTOCK", WithMsg<&TArticleCatalogue::ScanArticleInStock>, true},
    {"GRILLESTOCK", WithoutMsg<&TArticleCatalogue::BuildStockArticles>},
    {"REAFFECTATIONSTOCK", WithMsg<&TArticleCatalogue::ReaffecterArticle>, true},
    // The extractor's grid.
    {"GRILLEARTICLESPOUREXTRACTEUR",
     WithoutMsg<&TArticleCatalogue::BuildGrilleArticlesPourExtracteur>},
};

}  // namespace vorelan
