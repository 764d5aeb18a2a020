// The main window object of the server: it starts the server (settings,
// catalogue, communicator, per-client lists), holds the request log and the
// maintenance buttons, saves the catalogue every minute and at close, and
// carries every article operation the request dispatcher calls.
//
// Nothing here depends on Qt: the window binding shows the controls, the
// headless server and the tests read them directly.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/articles_form_controls.h"
#include "app/catalogue_backups.h"
#include "app/lupdate_lists.h"
#include "app/server_status.h"
#include "app/storable_fields.h"
#include "app/vorelan_clock.h"
#include "log/lreport_limiter.h"
#include "net/lcommunicator_unit.h"
#include "platform/timer.h"
#include "platform/udp.h"
#include "store/lxmldbmanager_unit.h"

namespace vorelan {

class TIniManager;

inline constexpr const char* CONST_APP_NAME = "Vorelan Server";
inline constexpr const char* CONST_DATA_DIRNAME = "./Data";
inline constexpr const char* CONST_PARAMETRE_FILENAME = "./Data/Parametres.ini";
inline constexpr const char* CONST_ARTICLES_XML_FILENAME = "./Data/Articles.xml";
inline constexpr const char* CONST_ADDED_BARCODES_FILENAME = "./Data/NewBarCodes.txt";
// The reference tables behind the country and drug checks, with the column
// each list is read from.
inline constexpr const char* CONST_PAYS_FILENAME = "./Data/Pays.db";
inline constexpr const char* CONST_PAYS_FCFA_FILENAME = "./Data/PaysFCFA.db";
inline constexpr const char* CONST_PSYCHOTROPES_FILENAME = "./Data/Psychotropes.db";
inline constexpr const char* CONST_STUPEFIANTS_FILENAME = "./Data/Stupefiants.db";
// The settings of section [general]: the port, and where the server listens
// and whom it hears (both optional: every interface, everyone).
inline constexpr const char* CONST_SETTING_PORT = "ArticlesServerPort";
inline constexpr const char* CONST_SETTING_LISTEN_ADDRESS = "ListenAddress";
inline constexpr const char* CONST_SETTING_ALLOWED_CLIENTS = "AllowedClients";
inline constexpr int CONST_MAX_SERVER_MEMO_LINENUMBER = 2000;
inline constexpr int CONST_SAVE_TIMER_INTERVAL_MS = 60000;

class TArticles_Form {
 public:
  // Neither argument is owned; both must outlive the window. Registers this
  // object as the global Articles_Form.
  TArticles_Form(TLUDPComponent* AUdpComponent, TTimerFactory& ATimers);
  ~TArticles_Form();
  TArticles_Form(const TArticles_Form&) = delete;
  TArticles_Form& operator=(const TArticles_Form&) = delete;

  // --- Window events -------------------------------------------------------
  // Start-up: settings, start date, catalogue, communicator, lists. False,
  // with a reason for the operator, when the server cannot run (the catalogue
  // cannot be loaded, a setting is malformed); nothing is written then.
  bool FormCreate(std::string& Reason);
  // Loads ./Data/Articles.xml into ArticlesXMLDBMgr, as start-up and the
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
  // Every minute: saves the catalogue (which writes only a changed one) and
  // summarises the reports of unknown keywords and refused text held back.
  void Timer2Timer();
  // "clear": empties the request log.
  void Button2Click();
  void LoadFromDB_ButtonClick() {}
  void Memo1Change() {}

  // --- Article operations, one per request keyword --------------------------
  std::string BuildGrilleArticles(const std::string& TheSrcIP);
  std::string UpdateGrilleArticles(const std::string& TheSrcIP);
  std::string BuildGrilleArticlesPourProd(const std::string& TheSrcIP);
  std::string UpdateGrilleArticlesPourProd(const std::string& TheSrcIP);
  std::string BuildGrilleArticlesPourOrvine(const std::string& TheSrcIP);
  std::string BuildGrilleArticlesPourSite(const std::string& TheSrcIP);
  std::string BuildArticleInfo(const std::string& TheMsg);
  std::string UpdateArticle(const std::string& TheMsg);
  std::string DeleteArticle(const std::string& TheMsg);
  // Answers its pattern unchanged; no search is made.
  std::string RechercheArticle(const std::string& Pattern);
  std::string AddBarCode(const std::string& TheMsg);
  std::string AddCip13(const std::string& TheMsg);
  std::string UpdateStatsArticles(const std::string& TheMsg);
  std::string BuildStatsArticles();
  std::string ScanArticle(const std::string& TheMsg, bool MettreEnStock);
  std::string BuildStockArticles();
  std::string ReaffecterArticle(const std::string& TheMsg);
  std::string BuildGrilleArticlesPourExtracteur();

  // --- Grids: the general grid's line cache ----------------------------------
  // Rebuilds GrilleArticles from the catalogue, one line per article.
  void FirstLoadGrilleArticles();

  // --- Maintenance buttons ---------------------------------------------------
  void CheckBaseAndCorrige_ButtonClick();  // "Check Base ET CORRIGE"
  void Button3Click();                     // "Listing Articles"
  void Button4Click();                     // "Stock"
  void Button1Click();                     // "Button1"

  // --- What the window holds -------------------------------------------------
  TArticlesFormControls Controls;
  TClock Clock;
  // The daily backups, taken before the saves that replace the catalogue.
  TCatalogueBackups Backups{Clock};
  std::unique_ptr<TXMLDBManager> ArticlesXMLDBMgr;
  std::unique_ptr<TServerCommunicator> ArticlesComm;
  // The general grid's line cache, one ";"-separated line per article.
  std::vector<std::string> GrilleArticles;
  static constexpr char GrilleArticlesDelimiter = ';';
  // Per-client pending changes of the general and the production grids.
  std::unique_ptr<TGrilleUpdatesList> GrilleArticlesUpdates;
  std::unique_ptr<TGrilleUpdatesList> GrilleArticlesUpdatesPourProd;
  // Barcodes added since the history file was started, oldest first.
  std::vector<std::string> AddedBarCodes;
  // The 60 s save timer; created with the window.
  std::unique_ptr<TTimer> Timer2;

  // The program's name in the communicator's messages.
  std::string ApplicationTitle = "vorelan-server";
  // Unknown keywords come from outside at any rate: a burst is reported in
  // full, the rest summarised.
  TReportLimiter UnknownIdReports{"Vorelan_Server.onReceiveArticles : Id non reconnu :"};
  // So do requests refused for text the catalogue cannot hold.
  TReportLimiter UnstorableTextReports{CONST_UNSTORABLE_TEXT_REPORTS_KIND};

  // Writes the catalogue to its file; false when that failed (reported by
  // the store, the previous file kept). Every save of the server goes
  // through here. True when there is no catalogue to save.
  bool SaveCatalogue();

  // --- The status line ----------------------------------------------------------
  // A request from TheSrcIP was handled (a grid or a statistics update that
  // moved the progress bar is over: the bar is emptied); AChangedCatalogue
  // when its command may have added or removed articles.
  void RequestHandled(const std::string& TheSrcIP, bool AChangedCatalogue);
  // Brings Controls.Status_Label up to date with the socket and the catalogue.
  void RefreshStatus(bool ACountArticles = false);
  // The progress bar back to empty after a run.
  void EmptyProgressBar();
  TServerStatus Status;

  // The port the communicator was asked to listen on (0: chosen by the system).
  int ConfiguredPort() const { return fConfiguredPort; }

 private:
  // FormCreate's steps: settings, catalogue, communicator, client lists.
  bool StartUp(std::string& Reason);
  void StartCommunicator(const TIniManager& AIni, const std::string& APortText,
                         TListenSettings AListen);
  void CreateClientLists();

  TLUDPComponent* fUdpComponent;
  TTimerFactory& fTimers;
  int fConfiguredPort = 0;
  bool fClosed = false;
  bool fSavedAtClose = true;
};

// The one main window, reachable by the dispatcher and the article
// operations; nullptr before it is built and after it is destroyed.
extern TArticles_Form* Articles_Form;

// The request handler given to the communicator: hands the request to
// Dispatch (app/vorelan_server_dispatcher.h) on the window Articles_Form;
// "" while there is no window.
std::string OnReceiveArticles(const std::string& TheId, const std::string& TheMsg,
                              const std::string& TheSrcIP);

}  // namespace vorelan
