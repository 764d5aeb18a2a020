// The main window's start-up, periodic save, close and "clear" button, and
// the operations it forwards to the catalogue.
#include "app/vorelan_server_unit.h"

#include <cassert>
#include <filesystem>
#include <utility>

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

}  // namespace

TArticles_Form::TArticles_Form(TLUDPComponent* AUdpComponent, TTimerFactory& ATimers)
    : fUdpComponent(AUdpComponent), fTimers(ATimers) {
  Articles_Form = this;
  // A maintenance run needs a catalogue, and moves the progress bar; once
  // it is over the bar is empty again, ready for the next one.
  const auto run = [this](void (TArticles_Form::*Button)()) {
    return [this, Button] {
      if (!HasCatalogue()) return;
      const TChangeJournal::TSourceScope source(Journal, CONST_SOURCE_OPERATOR);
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
  const TIniManager ini(CONST_PARAMETRE_FILENAME);
  Controls.Label1.SetCaption("date du lancement : " + Clock.NowStamp());

  // Checked before anything is loaded: a refused start writes nothing.
  if (!ReadServerSettings(ini, fSettings, Reason)) return false;
  // Said, not refused: the server runs as if the key were not there.
  if (!fSettings.UnknownKeys.empty()) {
    M->Notice(TMessenger::TStderrPriority::Warning, UnknownSettingsNotice(fSettings.UnknownKeys));
  }
  Backups.SetDays(fSettings.BackupDays);
  Journal.SetDays(fSettings.ChangesDays);
  // The server cannot answer a single request, nor save, without its
  // catalogue: stop here rather than run on an empty one and overwrite it.
  if (!LoadCatalogue(Reason)) return false;

  StartCommunicator();
  Catalogue->LoadBarCodeHistory();
  Journal.DailyUpkeep();
  return true;
}

void TArticles_Form::StartCommunicator() {
  // Every change is durable before its reply leaves, and the changes of a
  // burst share one save: the operations a request runs leave their save to
  // the communicator, which holds the replies of the commands that change
  // the catalogue until its next save.
  const auto handler = [this](const std::string& TheId, const std::string& TheMsg,
                              const std::string& TheSrcIP, uint16_t TheSrcPort) {
    const TSavesDeferred deferred(Catalogue.get());
    return OnReceiveArticles(TheId, TheMsg, TheSrcIP, TheSrcPort);
  };
  ArticlesComm = std::make_unique<TServerCommunicator>(fUdpComponent, fTimers, fSettings.Port,
                                                       handler, fSettings.Listen);
  ArticlesComm->SetApplicationTitle(ApplicationTitle);
  // The save of a group is done in steps: the clients' reads are answered
  // between them while the disk writes.
  ArticlesComm->SetReplyCommit({[](const std::string& TheId) {
                                  const TCommand* command = FindCommand(TheId);
                                  return command != nullptr && command->Edits;
                                },
                                [this] { return !Catalogue || Catalogue->BeginSave(); },
                                CONST_REFUSED_REPLY, [this] { return ContinueGroupSave(); }});
  ArticlesComm->OnListenChanged = [this] { RefreshStatus(); };
  Controls.Articles_Memo.Add("listening on port " + fSettings.PortText);
  RefreshStatus(true);
}

bool TArticles_Form::LoadCatalogue(std::string& Reason) {
  std::string loadReason;
  std::unique_ptr<TXMLDBManager> store =
      TXMLDBManager::Create(CONST_ARTICLES_XML_FILENAME, loadReason);
  if (store) {
    // The journal reaches the disk before the catalogue it describes.
    store->SetBeforeReplace([this](const std::string& AFile) {
      Journal.Sync();
      Backups.BeforeReplace(AFile);
    });
    Catalogue = std::make_unique<TArticleCatalogue>(
        std::move(store), Clock, Journal,
        TCatalogueWindow{Controls.Articles_Memo, Controls.Memo1, Controls.ProgressBar1});
    Catalogue->OnSaved = [this] {
      Status.SetLastSave(Clock.NowStamp());
      RefreshStatus();
    };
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

TCommitStep TArticles_Form::ContinueGroupSave() {
  const TSaveStep step = Catalogue ? Catalogue->ContinueSave() : TSaveStep::Saved;
  if (step == TSaveStep::Next) return TCommitStep::Next;
  if (step == TSaveStep::Going) return TCommitStep::Going;
  RefreshStatus(std::exchange(fArticleCountStale, false));
  return step == TSaveStep::Saved ? TCommitStep::Saved : TCommitStep::Failed;
}

bool TArticles_Form::SaveCatalogue() { return !Catalogue || Catalogue->Save(); }

void TArticles_Form::RequestHandled(const std::string& TheSrcIP, bool AChangedCatalogue) {
  EmptyProgressBar();
  Status.ClientSeen(TheSrcIP);
  if (AChangedCatalogue) fArticleCountStale = true;
  RefreshStatus();
}

void TArticles_Form::EmptyProgressBar() {
  if (Controls.ProgressBar1.Position() == 0) return;
  Controls.ProgressBar1.SetPosition(0);
  Controls.ProgressBar1.Repaint();
}

void TArticles_Form::RefreshStatus(bool ACountArticles) {
  if (ACountArticles && Catalogue) {
    Status.SetArticleCount(Catalogue->Store().Count(CONST_ARTICLE_LIST_PATH));
  }
  if (ArticlesComm) {
    const TListenStatus listen = ArticlesComm->ListenStatus();
    const std::string place = listen.Address + ":" + std::to_string(listen.Port);
    Status.SetListening(listen.Listening ? place : "", place, listen.LastFailure);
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
  if (Catalogue) Catalogue->AddedBarCodes.clear();
}

void TArticles_Form::LeaveCatalogueToExit() {
  if (!Catalogue) return;
  Catalogue->LeaveToProcessExit();
  Catalogue.reset();
}

void TArticles_Form::Timer2Timer() {
  // A group's save in steps takes in every change so far, without holding
  // the server for the disk as a save here would.
  if (!ArticlesComm || !ArticlesComm->CommitPending()) SaveCatalogue();
  UnknownIdReports.Tick();
  RefusedEditReports.Tick();
  Journal.DailyUpkeep();
  if (Catalogue) Catalogue->UnstorableTextReports.Tick();
  RefreshStatus(std::exchange(fArticleCountStale, false));
}

void TArticles_Form::Button2Click() { Controls.Articles_Memo.Clear(); }

// --- Forwarded to the catalogue ------------------------------------------------

std::string TArticles_Form::BuildGrilleArticles(const std::string& TheSrcIP) {
  return Catalogue->BuildGrilleArticles(TheSrcIP);
}
std::string TArticles_Form::UpdateGrilleArticles(const std::string& TheSrcIP) {
  return Catalogue->UpdateGrilleArticles(TheSrcIP);
}
std::string TArticles_Form::BuildGrilleArticlesPourProd(const std::string& TheSrcIP) {
  return Catalogue->BuildGrilleArticlesPourProd(TheSrcIP);
}
std::string TArticles_Form::UpdateGrilleArticlesPourProd(const std::string& TheSrcIP) {
  return Catalogue->UpdateGrilleArticlesPourProd(TheSrcIP);
}
std::string TArticles_Form::BuildGrilleArticlesPourOrvine(const std::string& TheSrcIP) {
  return Catalogue->BuildGrilleArticlesPourOrvine(TheSrcIP);
}
std::string TArticles_Form::BuildGrilleArticlesPourSite(const std::string& TheSrcIP) {
  return Catalogue->BuildGrilleArticlesPourSite(TheSrcIP);
}
std::string TArticles_Form::BuildArticleInfo(const std::string& TheMsg) {
  return Catalogue->BuildArticleInfo(TheMsg);
}
std::string TArticles_Form::UpdateArticle(const std::string& TheMsg) {
  return Catalogue->UpdateArticle(TheMsg);
}
std::string TArticles_Form::DeleteArticle(const std::string& TheMsg) {
  return Catalogue->DeleteArticle(TheMsg);
}
std::string TArticles_Form::RechercheArticle(const std::string& Pattern) {
  return Catalogue->RechercheArticle(Pattern);
}
std::string TArticles_Form::AddBarCode(const std::string& TheMsg) {
  return Catalogue->AddBarCode(TheMsg);
}
std::string TArticles_Form::AddCip13(const std::string& TheMsg) {
  return Catalogue->AddCip13(TheMsg);
}
std::string TArticles_Form::UpdateStatsArticles(const std::string& TheMsg) {
  return Catalogue->UpdateStatsArticles(TheMsg);
}
std::string TArticles_Form::BuildStatsArticles() { return Catalogue->BuildStatsArticles(); }
std::string TArticles_Form::ScanArticle(const std::string& TheMsg, bool MettreEnStock) {
  return Catalogue->ScanArticle(TheMsg, MettreEnStock);
}
std::string TArticles_Form::BuildStockArticles() { return Catalogue->BuildStockArticles(); }
std::string TArticles_Form::ReaffecterArticle(const std::string& TheMsg) {
  return Catalogue->ReaffecterArticle(TheMsg);
}
std::string TArticles_Form::BuildGrilleArticlesPourExtracteur() {
  return Catalogue->BuildGrilleArticlesPourExtracteur();
}

void TArticles_Form::CheckBaseAndCorrige_ButtonClick() { Catalogue->CheckAndRepair(); }
void TArticles_Form::Button3Click() { Catalogue->ListArticles(); }
void TArticles_Form::Button4Click() { Controls.Articles_Memo.Add(Catalogue->BuildStockArticles()); }
void TArticles_Form::Button1Click() { Catalogue->BuildStatsArticles(); }

}  // namespace vorelan
