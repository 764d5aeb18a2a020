// The main window's start-up, periodic save, close and "clear" button.
#include "app/vorelan_server_unit.h"

#include <charconv>
#include <filesystem>

#include "app/larticle_record.h"
#include "base/lutils_unit.h"
#include "log/ldebug_unit.h"
#include "log/ltrace_unit.h"
#include "tables/lini_manager_unit.h"
#include "tables/lreference_tables.h"
#include "text/lstring_manager_unit.h"

namespace vorelan {

TArticles_Form* Articles_Form = nullptr;

namespace {

// The toolkit's country and drug checks read the tables of ./Data, each
// opened on its first look-up.
std::unique_ptr<TReferenceLists> DataReferenceLists() {
  return std::make_unique<TDatabaseReferenceLists>(TReferenceTableSources{{
      {CONST_PAYS_FILENAME, "Nom Pays"},
      {CONST_PAYS_FCFA_FILENAME, "Nom Pays"},
      {CONST_PSYCHOTROPES_FILENAME, "Cip"},
      {CONST_STUPEFIANTS_FILENAME, "Cip"},
  }});
}

// Why start-up refuses a setting of [general]: its name, its value and what
// it should be.
std::string BadSetting(const std::string& AKey, const std::string& AValue,
                       const std::string& AExpected) {
  return "the setting " + AKey + " of section [general] in " + CONST_PARAMETRE_FILENAME + " is " +
         AValue + ", which is not " + AExpected;
}

// An integer outside the port range would silently wrap to another port: the
// operator is told instead. False with the reason.
bool PortSettingIsUsable(const std::string& APortText, std::string& Reason) {
  if (!SM->IsAInteger(APortText)) return true;
  long long value = 0;
  std::from_chars(APortText.data(), APortText.data() + APortText.size(), value);
  if (value >= 0 && value <= 65535) return true;
  Reason = BadSetting(CONST_SETTING_PORT, APortText, "a UDP port number (0 to 65535)");
  return false;
}

// The address to listen on and the clients allowed to talk, both optional
// (every interface, everyone). A malformed value stops start-up rather than
// leave the server open, or deaf, against the operator's intent. False with
// the reason.
bool ReadListenSettings(const TIniManager& AIni, TListenSettings& Settings, std::string& Reason) {
  if (const auto address = AIni.Find("general", CONST_SETTING_LISTEN_ADDRESS)) {
    if (!ParseIPv4(*address)) {
      Reason = BadSetting(CONST_SETTING_LISTEN_ADDRESS, *address, "an IPv4 address");
      return false;
    }
    Settings.Address = *address;
  }
  if (const auto clients = AIni.Find("general", CONST_SETTING_ALLOWED_CLIENTS)) {
    std::string badItem;
    const std::optional<TAllowedClients> allowed = TAllowedClients::Parse(*clients, badItem);
    if (!allowed) {
      Reason = BadSetting(CONST_SETTING_ALLOWED_CLIENTS, *clients,
                          "a list of IPv4 addresses and ranges separated by commas (bad item: \"" +
                              badItem + "\")");
      return false;
    }
    Settings.AllowedClients = *allowed;
  }
  return true;
}

}  // namespace

TArticles_Form::TArticles_Form(TLUDPComponent* AUdpComponent, TTimerFactory& ATimers)
    : fUdpComponent(AUdpComponent), fTimers(ATimers) {
  Articles_Form = this;
  // A maintenance run moves the progress bar; once it is over the bar is
  // empty again, ready for the next one.
  const auto run = [this](void (TArticles_Form::*Button)()) {
    return [this, Button] {
      (this->*Button)();
      EmptyProgressBar();
    };
  };
  Controls.Button2.OnClick = [this] { Button2Click(); };
  Controls.CheckBaseAndCorrige_Button.OnClick =
      run(&TArticles_Form::CheckBaseAndCorrige_ButtonClick);
  Controls.Button3.OnClick = run(&TArticles_Form::Button3Click);
  Controls.Button4.OnClick = run(&TArticles_Form::Button4Click);
  Controls.Button1.OnClick = run(&TArticles_Form::Button1Click);
  Controls.LoadFromDB_Button.OnClick = [this] { LoadFromDB_ButtonClick(); };

  Timer2 = fTimers.CreateTimer();
  Timer2->SetInterval(CONST_SAVE_TIMER_INTERVAL_MS);
  Timer2->OnTimer = [this] { Timer2Timer(); };
  Timer2->SetEnabled(true);
}

TArticles_Form::~TArticles_Form() {
  // The communicator's timers and socket events must stop before the window
  // they call into goes away.
  if (Timer2) Timer2->SetEnabled(false);
  ArticlesComm.reset();
  if (Articles_Form == this) Articles_Form = nullptr;
}

bool TArticles_Form::FormCreate(std::string& Reason) {
  DM = std::make_unique<TDebugManager>(CONST_APP_NAME, CONST_DEBUGSERVER_DEFAULT_IP,
                                       CONST_DEBUGSERVER_DEFAULT_PORT);
  DM->DeclareBegin("TArticles_Form.FormCreate");
  const bool started = StartUp(Reason);
  DM->DeclareEnd("TArticles_Form.FormCreate");
  return started;
}

bool TArticles_Form::StartUp(std::string& Reason) {
  SM->SetReferenceLists(DataReferenceLists());
  TIniManager ini(CONST_PARAMETRE_FILENAME);
  Controls.Label1.SetCaption("date du lancement : " + Clock.NowStamp());

  // Checked before anything is loaded: a refused start writes nothing.
  const std::string portText = ini.Get("general", CONST_SETTING_PORT);
  if (!PortSettingIsUsable(portText, Reason)) return false;
  TListenSettings listen;
  if (!ReadListenSettings(ini, listen, Reason)) return false;
  int backupDays = CONST_DEFAULT_BACKUP_DAYS;
  if (!ReadBackupDays(ini, backupDays, Reason)) return false;
  Backups.SetDays(backupDays);
  // The server cannot answer a single request, nor save, without its
  // catalogue: stop here rather than run on an empty one and overwrite it.
  if (!LoadCatalogue(Reason)) return false;

  StartCommunicator(ini, portText, std::move(listen));
  CreateClientLists();
  return true;
}

void TArticles_Form::StartCommunicator(const TIniManager& AIni, const std::string& APortText,
                                       TListenSettings AListen) {
  // A value that is not an integer is reported by GetInt and gives a port
  // chosen by the system.
  const int port = AIni.GetInt("general", CONST_SETTING_PORT);
  fConfiguredPort = SM->IsAInteger(APortText) ? port : 0;
  ArticlesComm = std::make_unique<TServerCommunicator>(fUdpComponent, fTimers, fConfiguredPort,
                                                       OnReceiveArticles, std::move(AListen));
  ArticlesComm->SetApplicationTitle(ApplicationTitle);
  ArticlesComm->OnListenChanged = [this] { RefreshStatus(); };
  Controls.Articles_Memo.Add("listening on port " + APortText);
  RefreshStatus(true);
}

void TArticles_Form::CreateClientLists() {
  GrilleArticles.clear();
  GrilleArticlesUpdates = std::make_unique<TGrilleUpdatesList>();
  GrilleArticlesUpdatesPourProd = std::make_unique<TGrilleUpdatesList>();
  AddedBarCodes.clear();
  // No history file yet is an empty history.
  LoadTextLines(CONST_ADDED_BARCODES_FILENAME, AddedBarCodes);
}

bool TArticles_Form::LoadCatalogue(std::string& Reason) {
  std::string loadReason;
  ArticlesXMLDBMgr = TXMLDBManager::Create(CONST_ARTICLES_XML_FILENAME, loadReason);
  if (ArticlesXMLDBMgr) {
    ArticlesXMLDBMgr->SetBeforeReplace(
        [this](const std::string& AFile) { Backups.BeforeReplace(AFile); });
    return true;
  }
  Reason = std::string("cannot load the catalogue ") + CONST_ARTICLES_XML_FILENAME +
           (loadReason.empty() ? "" : ": " + loadReason);
  std::error_code error;
  if (!std::filesystem::exists(CONST_ARTICLES_XML_FILENAME, error)) {
    Reason += " (vorelan-server --init creates an empty one)";
  }
  return false;
}

bool TArticles_Form::SaveCatalogue() {
  if (!ArticlesXMLDBMgr) return true;
  if (!ArticlesXMLDBMgr->Save()) return false;
  Status.SetLastSave(Clock.NowStamp());
  RefreshStatus();
  return true;
}

void TArticles_Form::EmptyProgressBar() {
  if (Controls.ProgressBar1.Position() == 0) return;
  Controls.ProgressBar1.SetPosition(0);
  Controls.ProgressBar1.Repaint();
}

void TArticles_Form::RequestHandled(const std::string& TheSrcIP, bool AChangedCatalogue) {
  EmptyProgressBar();
  Status.ClientSeen(TheSrcIP);
  RefreshStatus(AChangedCatalogue);
}

void TArticles_Form::RefreshStatus(bool ACountArticles) {
  if (ACountArticles && ArticlesXMLDBMgr) {
    Status.SetArticleCount(ArticlesXMLDBMgr->Count(CONST_ARTICLE_LIST_PATH));
  }
  if (ArticlesComm) {
    const TListenStatus listen = ArticlesComm->ListenStatus();
    const std::string place = listen.Address + ":" + std::to_string(listen.Port);
    Status.SetListening(listen.Listening ? place : "", place);
  }
  Controls.Status_Label.SetCaption(Status.Text());
}

void TArticles_Form::FormClose() {
  if (fClosed) return;
  fClosed = true;
  if (Timer2) Timer2->SetEnabled(false);
  // No request may change the catalogue, or be answered, once the final
  // save has begun: the communicator goes first, with the datagrams it has
  // not read and the replies still waiting.
  ArticlesComm.reset();
  fSavedAtClose = SaveCatalogue();
  // The history file is written by each addition, not here.
  AddedBarCodes.clear();
}

void TArticles_Form::LeaveCatalogueToExit() {
  TXMLDBManager::LeaveToProcessExit(std::move(ArticlesXMLDBMgr));
}

void TArticles_Form::Timer2Timer() {
  SaveCatalogue();
  UnknownIdReports.Tick();
  RefreshStatus();
  UnstorableTextReports.Tick();
}

void TArticles_Form::Button2Click() { Controls.Articles_Memo.Clear(); }

}  // namespace vorelan
