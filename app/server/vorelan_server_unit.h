// The main window object of the server: it starts the server (settings,
// catalogue and its log, communicator), holds the request log and the
// maintenance buttons, has the catalogue's log consider a checkpoint every
// minute and close at the end, and owns the catalogue once it is loaded. The article operations
// belong to the catalogue (app/article_catalogue.h); the window forwards the requests and buttons
// that name them.
//
// Nothing here depends on Qt: the window binding shows the controls, the
// headless server and the tests read them through Controls().
#pragma once

#include <cassert>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "app/catalogue/article_catalogue.h"
#include "app/catalogue/change_journal.h"
#include "app/catalogue/data_files.h"
#include "app/catalogue/journal_point.h"
#include "app/catalogue/maintenance_works.h"
#include "app/catalogue/vorelan_clock.h"
#include "app/server/catalogue_backups.h"
#include "app/server/controls_output.h"
#include "app/server/maintenance_runner.h"
#include "app/server/server_settings.h"
#include "app/server/server_status.h"
#include "app/server/vorelan_server_dispatcher.h"
#include "app/views/articles_form_controls.h"
#include "log/lreport_limiter.h"
#include "net/lcommunicator_unit.h"
#include "platform/disk_writer.h"
#include "platform/timer.h"
#include "platform/udp.h"

namespace vorelan {

inline constexpr const char* CONST_APP_NAME = "Vorelan Server";
inline constexpr int CONST_MAX_SERVER_MEMO_LINENUMBER = 2000;
inline constexpr int CONST_UPKEEP_INTERVAL_MS = 60000;

class TArticles_Form {
 public:
  // No argument is owned; all must outlive the window. AUdpComponent may be
  // null (a maintenance run opens no port). The disk writer (the thread that
  // waits for the disk) is the window's own unless AWriter is given (tests
  // run theirs by hand). Registers this object as the global Articles_Form.
  TArticles_Form(TLUDPComponent* AUdpComponent, TTimerFactory& ATimers,
                 TDiskWriter* AWriter = nullptr);
  ~TArticles_Form();
  TArticles_Form(const TArticles_Form&) = delete;
  TArticles_Form& operator=(const TArticles_Form&) = delete;

  // --- Window events -------------------------------------------------------
  // Start-up: settings, start date, catalogue, communicator, barcode
  // history. False, with a reason for the operator, when the server cannot
  // run (the catalogue cannot be loaded, a setting is malformed); nothing is
  // written then.
  bool FormCreate(std::string& Reason);
  // Loads ./Data/Articles.xml as the catalogue and replays its log, as
  // start-up and the maintenance runs do. False with a reason for the
  // operator (naming the file and what is wrong) when either cannot be read,
  // parsed or replayed.
  bool LoadCatalogue(std::string& Reason);
  // Stops the communicator (no request is read or answered from then on),
  // closes the catalogue's log (every change durable, then written into the
  // catalogue file) and releases the added-barcodes list. Safe to call more
  // than once.
  void FormClose();
  // False once FormClose could not write every change into the catalogue
  // file; CloseProblem() says why, and ChangesLostAtClose() whether the log
  // failed to keep them too.
  bool CatalogueSavedAtClose() const { return fSavedAtClose; }
  const std::string& CloseProblem() const { return fCloseProblem; }
  bool ChangesLostAtClose() const { return fLostAtClose; }
  // What the operator is told when the close failed: in the trace's words
  // (French) or stderr's (English).
  std::string CloseFailureTrace() const;
  std::string CloseFailureText() const;
  // The process is about to end: the catalogue, saved by FormClose, is left
  // to the system instead of being freed node by node (a large catalogue
  // takes tens of milliseconds to free, and nothing else would use it).
  void LeaveCatalogueToExit();
  // Every minute: a checkpoint when one is due, the reports held back
  // summarised, the journal's days, the status line.
  void Timer2Timer();
  // "clear": empties the request log.
  void Button2Click();
  void LoadFromDB_ButtonClick() {}
  void Memo1Change() {}

  // --- The catalogue ------------------------------------------------------------
 private:
  std::unique_ptr<TDiskWriter> fOwnedWriter;
  TDiskWriter& fWriter;

 public:
  // Every report a client's request can cause (a malformed request, a bad
  // value, an unknown keyword, a refused change), by the dispatcher and by
  // the catalogue's operations: a client may send such requests at any
  // rate, so of each kind a burst a minute is written in full and the rest
  // summarised by the minute's timer; tests set the clock the minute is
  // read on.
  void SetReportClock(TReportLimits::TClockFn AClock) { fReports.SetClock(std::move(AClock)); }

 private:
  // Declared before the catalogue, which reports through it.
  TReportLimits fReports;
  // Logs, runs and answers a request, reporting through fReports.
  friend std::string Dispatch(TArticles_Form& Form, const TRequest& Request);

 public:
  // Whether a catalogue is loaded: the one place that decides it. No
  // request is handled and no button runs without one.
  bool HasCatalogue() const { return fCatalogue != nullptr; }
  // The loaded catalogue; REQUIRES: HasCatalogue().
  TArticleCatalogue& Catalogue() {
    assert(fCatalogue);
    return *fCatalogue;
  }
  const TArticleCatalogue& Catalogue() const {
    assert(fCatalogue);
    return *fCatalogue;
  }

 private:
  // Null until LoadCatalogue succeeds. Declared after the disk writer it
  // uses: it goes first.
  std::unique_ptr<TArticleCatalogue> fCatalogue;

 public:
  // What a request, a button or the stop changed becomes the log's next
  // frame, and goes to the disk.
  void EndOfChange();
  // Writes the catalogue file now, every change made durable first (a
  // checkpoint, here and now); false when that failed (reported, the
  // changes kept in the log). True when there is no catalogue.
  bool SaveCatalogue();
  // Where the catalogue, its log, its backups and the changes' journal are
  // read and written (the system's file system unless a test wraps it);
  // before LoadCatalogue.
  void SetFileSystem(TFileSystem& AFileSystem) {
    fFileSystem = &AFileSystem;
    fJournal.SetFileSystem(AFileSystem);
    fBackups.SetFileSystem(AFileSystem);
  }

  // --- Article operations, one per request keyword ---------------------------
  // The main window's names for the catalogue's operations, each forwarded;
  // REQUIRES: HasCatalogue(). Requests reach the catalogue through the
  // command table, not through these.
  std::string BuildGrilleArticles(const std::string& TheSrcIP) {
    return fCatalogue->BuildGrilleArticles(TheSrcIP);
  }
  std::string UpdateGrilleArticles(const std::string& TheSrcIP) {
    return fCatalogue->UpdateGrilleArticles(TheSrcIP);
  }
  std::string BuildGrilleArticlesPourProd(const std::string& TheSrcIP) {
    return fCatalogue->BuildGrilleArticlesPourProd(TheSrcIP);
  }
  std::string UpdateGrilleArticlesPourProd(const std::string& TheSrcIP) {
    return fCatalogue->UpdateGrilleArticlesPourProd(TheSrcIP);
  }
  std::string BuildGrilleArticlesPourOrvine(const std::string& TheSrcIP) {
    return fCatalogue->BuildGrilleArticlesPourOrvine(TheSrcIP);
  }
  std::string BuildGrilleArticlesPourSite(const std::string& TheSrcIP) {
    return fCatalogue->BuildGrilleArticlesPourSite(TheSrcIP);
  }
  std::string BuildArticleInfo(const std::string& TheMsg) {
    return fCatalogue->BuildArticleInfo(TheMsg);
  }
  std::string UpdateArticle(const std::string& TheMsg) { return fCatalogue->UpdateArticle(TheMsg); }
  std::string DeleteArticle(const std::string& TheMsg) { return fCatalogue->DeleteArticle(TheMsg); }
  std::string RechercheArticle(const std::string& Pattern) {
    return fCatalogue->RechercheArticle(Pattern);
  }
  std::string AddBarCode(const std::string& TheMsg) { return fCatalogue->AddBarCode(TheMsg); }
  std::string AddCip13(const std::string& TheMsg) { return fCatalogue->AddCip13(TheMsg); }
  std::string UpdateStatsArticles(const std::string& TheMsg) {
    return fCatalogue->UpdateStatsArticles(TheMsg);
  }
  std::string BuildStatsArticles() { return fCatalogue->BuildStatsArticles(); }
  std::string ScanArticle(const std::string& TheMsg, bool MettreEnStock) {
    return fCatalogue->ScanArticle(TheMsg, MettreEnStock);
  }
  std::string BuildStockArticles() { return fCatalogue->BuildStockArticles(); }
  std::string ReaffecterArticle(const std::string& TheMsg) {
    return fCatalogue->ReaffecterArticle(TheMsg);
  }
  std::string BuildGrilleArticlesPourExtracteur() {
    return fCatalogue->BuildGrilleArticlesPourExtracteur();
  }

  // --- Maintenance buttons -------------------------------------------------------
  // Each runs on the catalogue in one go; REQUIRES: HasCatalogue(). The
  // command line's maintenance runs call them; the buttons' clicks run the
  // same works in steps between requests.
  void CheckBaseAndCorrige_ButtonClick();  // "Check Base ET CORRIGE"
  void Button3Click();                     // "Listing Articles"
  void Button4Click();                     // "Stock"
  void Button1Click();                     // "Button1"
  // Whether a button's run is under way between the events of the loop.
  bool MaintenanceRunning() const { return fMaintenance && fMaintenance->Running(); }
  // Steps run so far by the run under way, or by the last one.
  int MaintenanceSteps() const { return fMaintenance ? fMaintenance->Steps() : 0; }
  // A run's step limits: AMs milliseconds (0: none) and AItems items (0:
  // none); tests cut the works at chosen items. REQUIRES: FormCreate ran.
  void SetMaintenanceStepLimits(long long AMs, size_t AItems) {
    fMaintenance->SetStepLimits(AMs, AItems);
  }

  // --- What the window holds ------------------------------------------------------
  // The buttons, labels and logs, for the windows that show them.
  TArticlesFormControls& Controls() { return fControls; }
  const TArticlesFormControls& Controls() const { return fControls; }
  // The time every stamp, backup and journal day is read on; tests fix it.
  TClock& Clock() { return fClock; }
  // The journal of every change, durable with the change.
  TChangeJournal& Journal() { return fJournal; }
  // The UDP server; null before FormCreate started it and after FormClose.
  TServerCommunicator* Communicator() { return fCommunicator.get(); }

 private:
  TArticlesFormControls fControls;
  TClock fClock;
  TChangeJournal fJournal{fClock};
  // The journal point of the catalogue file, written with each checkpoint.
  TJournalPointKeeper fPointKeeper;
  std::unique_ptr<TServerCommunicator> fCommunicator;

 public:
  // The program's name in the communicator's messages; before FormCreate.
  void SetApplicationTitle(std::string ATitle) { fApplicationTitle = std::move(ATitle); }
  // How many days of backups and of the changes' journal are kept, where
  // no FormCreate reads them from the settings (a maintenance run).
  void SetRetention(int ABackupDays, int AChangesDays) {
    fBackups.SetDays(ABackupDays);
    fJournal.SetDays(AChangesDays);
  }
  // Whether requests from TheSrcIP may change the catalogue or the barcode
  // history (the EditingClients setting; everyone when it is absent).
  bool MayEdit(const std::string& TheSrcIP) const {
    return fSettings.EditingClients.Allows(TheSrcIP);
  }

  // --- The status line ----------------------------------------------------------
  // A request from TheSrcIP was handled (a grid or a statistics update that
  // moved the progress bar is over: the bar is emptied); AChangedCatalogue
  // when its command may have added or removed articles. Counting them walks
  // the whole catalogue: it is done at each checkpoint and each minute, not
  // once per request.
  void RequestHandled(const std::string& TheSrcIP, bool AChangedCatalogue);
  // The progress bar back to empty after a run.
  void EmptyProgressBar();
  // The server's state in one line for a service manager.
  std::string ServiceText() const { return fStatus.ServiceText(); }

 private:
  // Brings fControls.Status_Label up to date with the socket and the catalogue.
  void RefreshStatus(bool ACountArticles = false);
  // FormCreate's steps: settings, catalogue, communicator, barcode history.
  bool StartUp(std::string& Reason);
  // A maintenance button's click: its work started, unless another runs.
  void PressMaintenanceButton(const TButton& AButton,
                              const std::function<std::unique_ptr<TMaintenanceWork>()>& AWork);
  // What the works of the buttons read and write.
  TMaintenanceTarget MaintenanceTarget();
  void StartCommunicator();

  TLUDPComponent* fUdpComponent;
  TTimerFactory& fTimers;
  TFileSystem* fFileSystem = &SystemFileSystem();
  TServerSettings fSettings;
  // The minute's timer, created with the window: a checkpoint when one is
  // due, the reports' summaries, the journal's days, the status line.
  std::unique_ptr<TTimer> Timer2;
  // The button's run under way, between the events of the loop: one at a
  // time. A button pressed meanwhile is refused with a line in the request
  // log; closing the window finishes the run first. Its steps' changes are
  // the operator's, each step's a change of its own.
  std::unique_ptr<TMaintenanceRunner> fMaintenance;
  // The daily backups, taken before the checkpoints that replace the
  // catalogue.
  TCatalogueBackups fBackups{fClock};
  TServerStatus fStatus;
  std::string fApplicationTitle = "vorelan-server";
  // What the catalogue writes for the operator, onto fControls.
  TControlsOutput fOutput{fControls};
  bool fClosed = false;
  // A request may have added or removed articles since they were counted.
  bool fArticleCountStale = false;
  bool fSavedAtClose = true;
  bool fLostAtClose = false;
  std::string fCloseProblem;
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
