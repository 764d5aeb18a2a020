// The command-line run of one maintenance button.
#include "app/program/maintenance_run.h"

#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/catalogue/larticle_record.h"
#include "app/program/abandoned_temporary_files.h"
#include "app/program/data_dir_lock.h"
#include "app/program/maintenance_history.h"
#include "app/server/catalogue_backups.h"
#include "app/server/vorelan_server_unit.h"
#include "app/views/trace_form.h"
#include "log/ltrace_unit.h"
#include "platform/inert_timer.h"
#include "tables/lini_manager_unit.h"
#include "text/lstring_manager_unit.h"

namespace vorelan {

namespace {

void PrintLinesFrom(const TMemo& Memo, int First, std::FILE* Out) {
  for (int i = First; i < Memo.Count(); ++i) std::fprintf(Out, "%s\n", Memo.Line(i).c_str());
}

// Restores the message log when the run ends, however it ends.
class TTraceScope {
 public:
  explicit TTraceScope(TMemo* Memo) { M->SetTraceMemo(Memo); }
  ~TTraceScope() { M->SetTraceMemo(nullptr); }
};

// Each mode and the main window's button it presses.
struct TMaintenanceMode {
  const char* Name;
  void (TArticles_Form::*Button)();
};
constexpr TMaintenanceMode kMaintenanceModes[] = {
    {"check", &TArticles_Form::CheckBaseAndCorrige_ButtonClick},
    {"listing", &TArticles_Form::Button3Click},
    {"stock", &TArticles_Form::Button4Click},
    {"stats", &TArticles_Form::Button1Click},
};

// The line the check starts its list of faults with, in the request log.
constexpr const char* kCheckHeading = "ANALYSE BASE ARTICLES.XML";

// The faults the check listed: the lines it added to the request log from
// AFrom on, but its heading.
int CheckFaults(const TMemo& ARequestLog, int AFrom) {
  int faults = 0;
  for (int i = AFrom; i < ARequestLog.Count(); ++i) {
    if (ARequestLog.Line(i) != kCheckHeading) ++faults;
  }
  return faults;
}

// The articles the check walks: one for each code leaf, as it finds them.
size_t CheckedArticles(const TXMLDBManager& AStore) {
  std::vector<std::string> codes;
  SM->FieldsToStringList(AStore.Get(ArticleColumn(CONST_FIELD_CODE), -1), ';', &codes, 1);
  return codes.size();
}

// The check's last line, for a script or an operator reading the end: what
// it looked at, what it found, and whether its corrections reached the
// catalogue file.
std::string CheckSummary(size_t AArticles, int AFaults, bool ACorrected, bool ASaved) {
  std::string corrections = "nothing corrected";
  if (ACorrected) {
    corrections = std::string(ASaved ? "corrections saved in " : "corrections NOT saved in ") +
                  CONST_ARTICLES_XML_FILENAME;
  }
  return "vorelan-server: check: " + std::to_string(AArticles) +
         (AArticles == 1 ? " article" : " articles") + " checked, " + std::to_string(AFaults) +
         (AFaults == 1 ? " fault" : " faults") + " found, " + corrections;
}

const TMaintenanceMode* FindMaintenanceMode(const std::string& AMode) {
  for (const TMaintenanceMode& mode : kMaintenanceModes) {
    if (AMode == mode.Name) return &mode;
  }
  return nullptr;
}

// What a run's button did: where its lines in the request log and the
// listing begin, how many articles the check walks, and whether the
// catalogue changed.
struct TButtonRun {
  int RequestLogFrom = 0;
  int ListingFrom = 0;
  size_t Checked = 0;
  bool Changed = false;
};

// Presses AMode's button on AForm's loaded catalogue, its changes journaled
// as the maintenance's, and writes to Out the lines it added.
TButtonRun PressButton(TArticles_Form& AForm, const TMaintenanceMode& AMode, std::FILE* Out) {
  TButtonRun run;
  run.RequestLogFrom = AForm.Controls().Articles_Memo.Count();
  run.ListingFrom = AForm.Controls().Memo1.Count();
  run.Checked = CheckedArticles(AForm.Catalogue().Store());
  const uint64_t framesBefore = AForm.Catalogue().Log().LastFrame();
  {
    const TChangeJournal::TSourceScope source(AForm.Journal(), CONST_SOURCE_MAINTENANCE);
    (AForm.*(AMode.Button))();
  }
  // A run that changed nothing made no frame of the log.
  run.Changed = AForm.Catalogue().Log().LastFrame() != framesBefore;
  PrintLinesFrom(AForm.Controls().Articles_Memo, run.RequestLogFrom, Out);
  PrintLinesFrom(AForm.Controls().Memo1, run.ListingFrom, Out);
  std::fflush(Out);
  return run;
}

// What closing the window does (the log's close writes the catalogue file),
// a failure said on Err, then the check's summary on Out. Answers the exit
// status.
int CloseAfterRun(TArticles_Form& AForm, const TMaintenanceMode& AMode, const TButtonRun& ARun,
                  std::FILE* Out, std::FILE* Err) {
  AForm.FormClose();
  const bool saved = AForm.CatalogueSavedAtClose();
  if (!saved) {
    std::fprintf(Err, "vorelan-server: %s\n", AForm.CloseFailureText().c_str());
  }
  if (AMode.Button == &TArticles_Form::CheckBaseAndCorrige_ButtonClick) {
    const std::string summary =
        CheckSummary(ARun.Checked, CheckFaults(AForm.Controls().Articles_Memo, ARun.RequestLogFrom),
                     ARun.Changed, saved);
    // The check of the journal too, where there is a backup to rebuild
    // from: the catalogue rebuilt from it and the journal is the catalogue.
    if (saved) CompareWithJournal(AForm.Catalogue().Store(), Out, false);
    std::fprintf(Out, "%s\n", summary.c_str());
    std::fflush(Out);
  }
  AForm.LeaveCatalogueToExit();
  return saved ? 0 : 1;
}

}  // namespace

// The run writes the catalogue like the server, so it keeps the same daily
// backups and journals its changes the same way. A data directory without
// settings has the default numbers.
bool ConfigureBackupsAndJournal(TArticles_Form& Form, TFileSystem& Files, std::string& Reason) {
  int backupDays = CONST_DEFAULT_BACKUP_DAYS;
  int changesDays = CONST_DEFAULT_CHANGES_DAYS;
  TFileIdentity identity;
  if (Files.IdentityOf(CONST_PARAMETRE_FILENAME, identity)) {
    const TIniManager ini(CONST_PARAMETRE_FILENAME, Files);
    if (!ReadBackupDays(ini, backupDays, Reason) || !ReadChangesDays(ini, changesDays, Reason)) {
      return false;
    }
  }
  Form.SetRetention(backupDays, changesDays);
  return true;
}

bool IsMaintenanceMode(const std::string& AMode) { return FindMaintenanceMode(AMode) != nullptr; }

std::string MaintenanceModeNames() {
  std::string names;
  const size_t count = std::size(kMaintenanceModes);
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) names += i + 1 == count ? " or " : ", ";
    names += kMaintenanceModes[i].Name;
  }
  return names;
}

int RunMaintenance(const std::string& AMode, std::FILE* Out, std::FILE* Err) {
  const TMaintenanceMode* mode = FindMaintenanceMode(AMode);
  if (mode == nullptr) {
    std::fprintf(Err, "vorelan-server: unknown maintenance operation '%s'\n", AMode.c_str());
    return 1;
  }
  TDataDirLock lock;
  std::string reason;
  if (!LockDataDirectory(lock, CONST_DATA_DIRNAME, CONST_ARTICLES_XML_FILENAME, reason)) {
    std::fprintf(Err, "vorelan-server: %s\n", reason.c_str());
    return 1;
  }
  std::vector<std::string> leftovers;
  for (std::string line : {RemoveAbandonedTemporaryFiles(), M->RemoveAbandonedTemporaries()}) {
    if (line.empty()) continue;
    std::fprintf(Err, "%s\n", line.c_str());
    leftovers.push_back(std::move(line));
  }

  // Only the catalogue, its log and the backup setting are read: no
  // communicator, no port. The run has no event loop: the window's timer
  // never fires, and the catalogue is written once at the end instead.
  TInertTimerFactory timers;
  TArticles_Form form(nullptr, timers);
  if (!ConfigureBackupsAndJournal(form, SystemFileSystem(), reason) ||
      !form.LoadCatalogue(reason)) {
    std::fprintf(Err, "vorelan-server: %s\n", reason.c_str());
    return 1;
  }

  TTrace_Form trace;
  TTraceScope traceScope(&trace.Trace_Memo);
  for (const std::string& line : leftovers) M->Mess(line);
  if (!leftovers.empty()) M->Save();
  const TButtonRun run = PressButton(form, *mode, Out);
  return CloseAfterRun(form, *mode, run, Out, Err);
}

}  // namespace vorelan
