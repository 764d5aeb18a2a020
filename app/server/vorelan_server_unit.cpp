// The main window's start-up, minute's upkeep, close and "clear" button, and
// the operations it forwards to the catalogue.
#include "app/server/vorelan_server_unit.h"

#include <cassert>
#include <utility>

#include "app/catalogue/larticle_record.h"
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

TArticles_Form::TArticles_Form(TLUDPComponent* AUdpComponent, TTimerFactory& ATimers,
                               TDiskWriter* AWriter)
    : fOwnedWriter(AWriter != nullptr ? nullptr : CreateThreadedDiskWriter(ATimers)),
      fWriter(AWriter != nullptr ? *AWriter : *fOwnedWriter),
      fUdpComponent(AUdpComponent),
      fTimers(ATimers) {
  Articles_Form = this;
  // Each step of a maintenance run is the operator's change, ended as a
  // request's is; once the run is over the bar is empty again, ready for the
  // next one.
  fMaintenance =
      std::make_unique<TMaintenanceRunner>(fTimers, [this](const std::function<void()>& AStep) {
        {
          const TChangeJournal::TSourceScope source(fJournal, CONST_SOURCE_OPERATOR);
          AStep();
        }
        EndOfChange();
      });
  fMaintenance->OnFinished = [this] { EmptyProgressBar(); };
  fControls.Button2.OnClick = [this] { Button2Click(); };
  fControls.CheckBaseAndCorrige_Button.OnClick = [this] {
    PressMaintenanceButton(fControls.CheckBaseAndCorrige_Button,
                           [this] { return CatalogueCheckWork(MaintenanceTarget()); });
  };
  fControls.Button3.OnClick = [this] {
    PressMaintenanceButton(fControls.Button3,
                           [this] { return ArticleListingWork(MaintenanceTarget()); });
  };
  fControls.Button4.OnClick = [this] {
    PressMaintenanceButton(fControls.Button4,
                           [this] { return StockListWork(MaintenanceTarget()); });
  };
  fControls.Button1.OnClick = [this] {
    PressMaintenanceButton(fControls.Button1, [this] {
      return std::make_unique<TOneStepWork>([this] { fCatalogue->BuildStatsArticles(); });
    });
  };
  fControls.LoadFromDB_Button.OnClick = [this] { LoadFromDB_ButtonClick(); };

  Timer2 = fTimers.CreateTimer();
  Timer2->SetInterval(CONST_UPKEEP_INTERVAL_MS);
  Timer2->OnTimer = [this] { Timer2Timer(); };
  Timer2->SetEnabled(true);
}

TArticles_Form::~TArticles_Form() {
  // The communicator's timers and socket events must stop before the window
  // they call into goes away.
  if (Timer2) Timer2->SetEnabled(false);
  fCommunicator.reset();
  // A run under way works on the catalogue.
  fMaintenance.reset();
  // Its log's last Dones still reach the window's controls.
  fCatalogue.reset();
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
  fControls.Label1.SetCaption("date du lancement : " + fClock.NowStamp());

  // Checked before anything is loaded: a refused start writes nothing.
  if (!ReadServerSettings(ini, fSettings, Reason)) return false;
  // Said, not refused: the server runs as if those keys were not there.
  for (const std::string& notice : SettingsNotices(fSettings)) {
    M->Notice(TMessenger::TStderrPriority::Warning, notice);
  }
  fBackups.SetDays(fSettings.BackupDays);
  fJournal.SetDays(fSettings.ChangesDays);
  // The server cannot answer a single request, nor save, without its
  // catalogue: stop here rather than run on an empty one and overwrite it.
  if (!LoadCatalogue(Reason)) return false;

  // The barcode history was read with the catalogue (Recover).
  StartCommunicator();
  fJournal.DailyUpkeep();
  return true;
}

void TArticles_Form::StartCommunicator() {
  // Every change is durable before its reply leaves: each request's changes
  // become a frame of the log as soon as it is handled, and the replies of
  // the commands that change the catalogue wait until the log says their
  // frame is on the disk. The frames of a burst share their syncs.
  const auto handler = [this](const std::string& TheId, const std::string& TheMsg,
                              const std::string& TheSrcIP, uint16_t TheSrcPort) {
    std::string reply = OnReceiveArticles(TheId, TheMsg, TheSrcIP, TheSrcPort);
    if (fCatalogue) fCatalogue->EndOfChange();
    return reply;
  };
  fCommunicator = std::make_unique<TServerCommunicator>(fUdpComponent, fTimers, fSettings.Port,
                                                        handler, fSettings.Listen);
  fCommunicator->SetApplicationTitle(fApplicationTitle);
  TCatalogueLog& log = fCatalogue->Log();
  fCommunicator->SetReplyCommit({[](const std::string& TheId) {
                                   const TCommand* command = FindCommand(TheId);
                                   return command != nullptr && command->Edits;
                                 },
                                 [&log] { return log.LastFrame(); }, [&log] { log.Flush(); },
                                 CONST_REFUSED_REPLY, log.DurableUpTo()});
  log.OnDurable = [this](uint64_t UpTo, bool Ok) {
    if (fCommunicator) fCommunicator->ReleaseHeldReplies(UpTo, Ok);
  };
  fCommunicator->OnListenChanged = [this] { RefreshStatus(); };
  fControls.Articles_Memo.Add("listening on port " + fSettings.PortText);
  RefreshStatus(true);
}

bool TArticles_Form::LoadCatalogue(std::string& Reason) {
  std::string loadReason;
  std::unique_ptr<TXMLDBManager> store =
      TXMLDBManager::Create(CONST_ARTICLES_XML_FILENAME, loadReason, *fFileSystem);
  if (!store) {
    Reason = std::string("cannot load the catalogue ") + CONST_ARTICLES_XML_FILENAME +
             (loadReason.empty() ? "" : ": " + loadReason);
    TFileIdentity file;
    if (!fFileSystem->IdentityOf(CONST_ARTICLES_XML_FILENAME, file)) {
      Reason += " (vorelan-server --init creates an empty one)";
    }
    return false;
  }
  // The articles' look-up by code, which every article request and the
  // log's replay use, is built once here rather than by the first of them.
  store->PrepareFilter(CONST_ARTICLE_LIST, CONST_ARTICLE_RECORD, CONST_FIELD_CODE);
  TCatalogueLogSettings settings;
  settings.FileName = CONST_ARTICLES_LOG_FILENAME;
  // Runs on the disk writer's thread, before a checkpoint replaces the file.
  settings.BeforeReplace = [this](const std::string& AFile) {
    return fBackups.BeforeReplace(AFile);
  };
  const auto makeLog = [this, &settings](TXMLDBManager& AStore) {
    return std::make_unique<TCatalogueLog>(AStore, fWriter, fTimers, std::move(settings));
  };
  fCatalogue = std::make_unique<TArticleCatalogue>(std::move(store), makeLog, fClock, fJournal,
                                                   fOutput, fReports);
  std::string logReason;
  if (!fCatalogue->Recover(logReason)) {
    fCatalogue.reset();
    Reason = std::string("cannot replay the changes kept for the catalogue ") +
             CONST_ARTICLES_XML_FILENAME + ": " + logReason;
    return false;
  }
  fCatalogue->OnArticleDeleted = [this](const std::string& ACode) {
    fMaintenance->ArticleDeleted(ACode);
  };
  fCatalogue->Log().OnCheckpoint = [this] {
    fStatus.SetLastSave(fClock.NowStamp());
    RefreshStatus(std::exchange(fArticleCountStale, false));
  };
  fPointKeeper.Attach(fCatalogue->Log(), fJournal, fClock, CONST_ARTICLES_XML_FILENAME,
                      *fFileSystem);
  return true;
}

bool TArticles_Form::SaveCatalogue() {
  if (!fCatalogue) return true;
  std::string reason;
  return fCatalogue->Log().CheckpointNow(reason);
}

void TArticles_Form::EndOfChange() {
  if (!fCatalogue) return;
  fCatalogue->EndOfChange();
  fCatalogue->Log().Flush();
}

void TArticles_Form::RequestHandled(const std::string& TheSrcIP, bool AChangedCatalogue) {
  EmptyProgressBar();
  fStatus.ClientSeen(TheSrcIP);
  if (AChangedCatalogue) fArticleCountStale = true;
  RefreshStatus();
}

void TArticles_Form::EmptyProgressBar() {
  // A maintenance run under way owns the bar between its steps.
  if ((fMaintenance && fMaintenance->Running()) || fControls.ProgressBar1.Position() == 0) return;
  fControls.ProgressBar1.SetPosition(0);
  fControls.ProgressBar1.Repaint();
}

void TArticles_Form::RefreshStatus(bool ACountArticles) {
  if (ACountArticles && fCatalogue) {
    fStatus.SetArticleCount(fCatalogue->Store().Count(CONST_ARTICLE_LIST_PATH));
  }
  if (fCommunicator) {
    const TListenStatus listen = fCommunicator->ListenStatus();
    const std::string place = listen.Address + ":" + std::to_string(listen.Port);
    fStatus.SetListening(listen.Listening ? place : "", place, listen.LastFailure);
  }
  fControls.Status_Label.SetCaption(fStatus.Text());
}

void TArticles_Form::FormClose() {
  if (fClosed) return;
  fClosed = true;
  if (Timer2) Timer2->SetEnabled(false);
  // No request may change the catalogue, or be answered, once the log's
  // close has begun: the communicator goes first, with the datagrams it has
  // not read and the replies still waiting.
  fCommunicator.reset();
  // A run the operator started ends before the catalogue closes, its
  // changes in the file the close writes.
  fMaintenance->FinishNow();
  if (fCatalogue) {
    fSavedAtClose = fCatalogue->Close(fCloseProblem);
    fLostAtClose = fCatalogue->Log().LostChanges();
    // The history file is written by each addition, not here.
    fCatalogue->AddedBarCodes.clear();
  }
}

std::string TArticles_Form::CloseFailureTrace() const {
  return std::string("Vorelan_Server.FormClose : le catalogue ") + CONST_ARTICLES_XML_FILENAME +
         " n'a pas été enregistré à l'arrêt (" + fCloseProblem + ") : " +
         (fLostAtClose ? "les changements depuis le dernier enregistrement réussi sont perdus"
                       : std::string("ses changements restent dans ") +
                             CONST_ARTICLES_LOG_FILENAME + ", repris au prochain démarrage");
}

std::string TArticles_Form::CloseFailureText() const {
  return std::string("the catalogue ") + CONST_ARTICLES_XML_FILENAME +
         " was not written at exit (" + fCloseProblem + "): " +
         (fLostAtClose ? "the changes since its last save are lost"
                       : std::string("its changes are kept in ") + CONST_ARTICLES_LOG_FILENAME +
                             " and replayed at the next start");
}

void TArticles_Form::LeaveCatalogueToExit() {
  if (!fCatalogue) return;
  fMaintenance->Abandon();
  fCatalogue->LeaveToProcessExit();
  fCatalogue.reset();
}

void TArticles_Form::Timer2Timer() {
  if (fCatalogue) fCatalogue->Log().ConsiderCheckpoint();
  fReports.Tick();
  fJournal.DailyUpkeep();
  RefreshStatus(std::exchange(fArticleCountStale, false));
}

void TArticles_Form::Button2Click() { fControls.Articles_Memo.Clear(); }

// --- Forwarded to the catalogue ------------------------------------------------

void TArticles_Form::PressMaintenanceButton(
    const TButton& AButton, const std::function<std::unique_ptr<TMaintenanceWork>()>& AWork) {
  if (!HasCatalogue()) return;
  if (fMaintenance->Running()) {
    // Refused rather than queued: the operator sees at once that it did not
    // run, and presses again once the run under way is over.
    fControls.Articles_Memo.Add(AButton.Caption() + " : refusé, " + fMaintenance->RunningName() +
                                " est en cours");
    return;
  }
  fMaintenance->Start(AButton.Caption(), AWork());
}

TMaintenanceTarget TArticles_Form::MaintenanceTarget() {
  return {fCatalogue->Store(), fCatalogue->Log(), fJournal, fClock, fOutput, fReports};
}

void TArticles_Form::CheckBaseAndCorrige_ButtonClick() { fCatalogue->CheckAndRepair(); }
void TArticles_Form::Button3Click() { fCatalogue->ListArticles(); }
void TArticles_Form::Button4Click() {
  fControls.Articles_Memo.Add(fCatalogue->BuildStockArticles());
}
void TArticles_Form::Button1Click() { fCatalogue->BuildStatsArticles(); }

}  // namespace vorelan
