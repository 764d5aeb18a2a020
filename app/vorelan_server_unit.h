// The main window object of the server: it starts the server (settings,
// catalogue, communicator), holds the request log and the maintenance
// buttons, saves the catalogue every minute and at close, and owns the
// catalogue once it is loaded. The article operations belong to the
// catalogue (app/article_catalogue.h); the window forwards the requests and
// buttons that name them.
//
// Nothing here depends on Qt: the window binding shows the controls, the
// headless server and the tests read them directly.
#pragma once

#include <memory>
#include <string>

#include "app/article_catalogue.h"
#include "app/articles_form_controls.h"
#include "app/catalogue_backups.h"
#include "app/change_journal.h"
#include "app/data_files.h"
#include "app/server_settings.h"
#include "app/server_status.h"
#include "app/vorelan_clock.h"
#include "app/vorelan_server_dispatcher.h"
#include "log/lreport_limiter.h"
#include "net/lcommunicator_unit.h"
#include "platform/timer.h"
#include "platform/udp.h"

namespace vorelan {

inline constexpr const char* CONST_APP_NAME = "Vorelan Server";
inline constexpr int CONST_MAX_SERVER_MEMO_LINENUMBER = 2000;
inline constexpr int CONST_SAVE_TIMER_INTERVAL_MS = 60000;

class TArticles_Form {
 public:
  // Neither argument is owned; both must outlive the window. AUdpComponent
  // may be null (a maintenance run opens no port). Registers this object as
  // the global Articles_Form.
  TArticles_Form(TLUDPComponent* AUdpComponent, TTimerFactory& ATimers);
  ~TArticles_Form();
  TArticles_Form(const TArticles_Form&) = delete;
  TArticles_Form& operator=(const TArticles_Form&) = delete;

  // --- Window events -------------------------------------------------------
  // Start-up: settings, start date, catalogue, communicator, barcode
  // history. False, with a reason for the operator, when the server cannot
  // run (the catalogue cannot be loaded, a setting is malformed); nothing is
  // written then.
  bool FormCreate(std::string& Reason);
  // Loads ./Data/Articles.xml as the catalogue, as start-up and the
  // maintenance runs do. False with a reason for the operator (naming the
  // file and what is wrong) when it cannot be read or parsed.
  bool LoadCatalogue(std::string& Reason);
  // Stops the communicator (no request is read or answered from then on),
  // saves the catalogue and releases the added-barcodes list. Safe to call
  // more than once.
  void FormClose();
  // False once FormClose's save of the catalogue has failed: the changes
  // since the last save that worked are not in the file.
  bool CatalogueSavedAtClose() const { return fSavedAtClose; }
  // The process is about to end: the catalogue, saved by FormClose, is left
  // to the system instead of being freed node by node (a large catalogue
  // takes tens of milliseconds to free, and nothing else would use it).
  void LeaveCatalogueToExit();
  // Every minute: saves the catalogue when it changed, and summarises the
  // reports held back.
  void Timer2Timer();
  // "clear": empties the request log.
  void Button2Click();
  void LoadFromDB_ButtonClick() {}
  void Memo1Change() {}

  // --- The catalogue ------------------------------------------------------------
  // Whether a catalogue is loaded: the one place that decides it. No
  // request is handled and no button runs without one.
  bool HasCatalogue() const { return Catalogue != nullptr; }
  // Null until LoadCatalogue succeeds.
  std::unique_ptr<TArticleCatalogue> Catalogue;
  // Writes the catalogue to its file; false when that failed (reported by
  // the store, the previous file kept). True when there is no catalogue.
  bool SaveCatalogue();
  // One step of the save of a group of changing requests, after the first.
  TCommitStep ContinueGroupSave();

  // --- Article operations, one per request keyword ---------------------------
  // Each forwards to the catalogue; REQUIRES: HasCatalogue().
  std::string BuildGrilleArticles(const std::string& TheSrcIP);
  std::string UpdateGrilleArticles(const std::string& TheSrcIP);
  std::string BuildGrilleArticlesPourProd(const std::string& TheSrcIP);
  std::string UpdateGrilleArticlesPourProd(const std::string& TheSrcIP);
  std::string BuildGrilleArticlesPourOrvine(const std::string& TheSrcIP);
  std::string BuildGrilleArticlesPourSite(const std::string& TheSrcIP);
  std::string BuildArticleInfo(const std::string& TheMsg);
  std::string UpdateArticle(const std::string& TheMsg);
  std::string DeleteArticle(const std::string& TheMsg);
  std::string RechercheArticle(const std::string& Pattern);
  std::string AddBarCode(const std::string& TheMsg);
  std::string AddCip13(const std::string& TheMsg);
  std::string UpdateStatsArticles(const std::string& TheMsg);
  std::string BuildStatsArticles();
  std::string ScanArticle(const std::string& TheMsg, bool MettreEnStock);
  std::string BuildStockArticles();
  std::string ReaffecterArticle(const std::string& TheMsg);
  std::string BuildGrilleArticlesPourExtracteur();

  // --- Maintenance buttons -------------------------------------------------------
  // Each runs on the catalogue; REQUIRES: HasCatalogue() (the buttons'
  // click handlers check it).
  void CheckBaseAndCorrige_ButtonClick();  // "Check Base ET CORRIGE"
  void Button3Click();                     // "Listing Articles"
  void Button4Click();                     // "Stock"
  void Button1Click();                     // "Button1"

  // --- What the window holds ------------------------------------------------------
  TArticlesFormControls Controls;
  TClock Clock;
  // The daily backups, taken before the saves that replace the catalogue.
  TCatalogueBackups Backups{Clock};
  // The journal of every change, made durable before each save.
  TChangeJournal Journal{Clock};
  std::unique_ptr<TServerCommunicator> ArticlesComm;
  // The 60 s save timer; created with the window.
  std::unique_ptr<TTimer> Timer2;

  // The program's name in the communicator's messages.
  std::string ApplicationTitle = "vorelan-server";
  // Unknown keywords come from outside at any rate: a burst is reported in
  // full, the rest summarised.
  TReportLimiter UnknownIdReports{CONST_UNKNOWN_ID_REPORT};
  // Whether requests from TheSrcIP may change the catalogue or the barcode
  // history (the EditingClients setting; everyone when it is absent).
  bool MayEdit(const std::string& TheSrcIP) const {
    return fSettings.EditingClients.Allows(TheSrcIP);
  }
  // Changes refused for their sender: a misconfigured or hostile client may
  // send them at any rate.
  TReportLimiter RefusedEditReports{CONST_REFUSED_EDIT_REPORT};

  // --- The status line ----------------------------------------------------------
  // A request from TheSrcIP was handled (a grid or a statistics update that
  // moved the progress bar is over: the bar is emptied); AChangedCatalogue
  // when its command may have added or removed articles. Counting them walks
  // the whole catalogue: it is done once per save of the changes (and each
  // minute), not once per request.
  void RequestHandled(const std::string& TheSrcIP, bool AChangedCatalogue);
  // Brings Controls.Status_Label up to date with the socket and the catalogue.
  void RefreshStatus(bool ACountArticles = false);
  // The progress bar back to empty after a run.
  void EmptyProgressBar();
  TServerStatus Status;

  // The port the communicator was asked to listen on (0: chosen by the system).
  int ConfiguredPort() const { return fSettings.Port; }

 private:
  // FormCreate's steps: settings, catalogue, communicator, barcode history.
  bool StartUp(std::string& Reason);
  void StartCommunicator();

  TLUDPComponent* fUdpComponent;
  TTimerFactory& fTimers;
  TServerSettings fSettings;
  bool fClosed = false;
  // A request may have added or removed articles since they were counted.
  bool fArticleCountStale = false;
  bool fSavedAtClose = true;
};

// The one main window, reachable by the dispatcher and the article
// operations; nullptr before it is built and after it is destroyed.
extern TArticles_Form* Articles_Form;

// The request handler given to the communicator: hands the request to
// Dispatch (app/vorelan_server_dispatcher.h) on the window Articles_Form;
// "" while there is no window.
std::string OnReceiveArticles(const std::string& TheId, const std::string& TheMsg,
                              const std::string& TheSrcIP, uint16_t TheSrcPort = 0);

}  // namespace vorelan
