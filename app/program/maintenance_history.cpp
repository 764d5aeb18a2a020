// The command-line runs of the catalogue's history.
#include "app/program/maintenance_history.h"

#include <filesystem>
#include <random>
#include <vector>

#include "app/program/data_dir_lock.h"
#include "app/program/maintenance_run.h"
#include "app/server/catalogue_as_of.h"
#include "app/server/journal_check.h"
#include "app/server/undo_changes.h"
#include "app/server/vorelan_server_unit.h"
#include "app/views/trace_form.h"
#include "log/ltrace_unit.h"
#include "platform/inert_timer.h"
#include "platform/os/whole_files.h"

namespace vorelan {

namespace {

// HistoryModeNames writes these by index, 0 to 2, so a mode added here must be added there too;
// IsHistoryMode follows the array by itself.
constexpr const char* kModes[] = {CONST_MODE_AS_OF, CONST_MODE_JOURNAL_CHECK, CONST_MODE_UNDO};

void PrintLines(const std::vector<std::string>& ALines, std::FILE* Out) {
  // Each line goes through "%s", since it may hold a percent sign that must not be read as a
  // format.
  for (const std::string& line : ALines) std::fprintf(Out, "%s\n", line.c_str());
  std::fflush(Out);
}

// A rebuild's file outside the data folder, removed when the run ends.
class TScratchFile {
 public:
  // Only chooses a name and creates no file; the random number keeps two runs from sharing one.
  // Without a temporary folder the path is empty and the name falls in the working directory.
  explicit TScratchFile(TFileSystem& AFiles) : fFiles(AFiles) {
    std::random_device random;
    std::error_code error;
    fName = (std::filesystem::temp_directory_path(error) /
             ("vorelan-rebuild-" + std::to_string(random()) + ".xml"))
                .string();
  }
  ~TScratchFile() {
    std::string reason;
    // The file may not exist: RunUndo calls Build but not Save, and a rebuild may fail first. A
    // failed removal goes unreported, as a destructor has no one to answer to.
    if (fFiles.NameIsTaken(fName)) fFiles.Remove(fName, reason);
  }
  // A copy would hold the same name, and the first one destroyed would remove the file under the
  // other.
  TScratchFile(const TScratchFile&) = delete;
  TScratchFile& operator=(const TScratchFile&) = delete;
  const std::string& Name() const { return fName; }

 private:
  TFileSystem& fFiles;
  std::string fName;
};

// Whether AFile names the catalogue or its log, which a rebuild never
// replaces.
bool IsCatalogueFile(TFileSystem& Files, const std::string& AFile) {
  // Compares the identity of the files, not the text of the paths, so another spelling of the
  // catalogue's path is caught too.
  TFileIdentity file;
  if (!Files.IdentityOf(AFile, file)) return false;
  for (const char* name : {CONST_ARTICLES_XML_FILENAME, CONST_ARTICLES_LOG_FILENAME}) {
    TFileIdentity catalogue;
    if (Files.IdentityOf(name, catalogue) && catalogue.SameFileAs(file)) return true;
  }
  return false;
}

// The data folder locked and the catalogue loaded as a maintenance run
// loads it. False with the failure said on Err.
bool OpenCatalogue(TDataDirLock& Lock, TArticles_Form& AForm, const char* AStopHint, std::FILE* Err,
                   TFileSystem& Files) {
  std::string reason;
  // The caller owns Lock, because it must stay held after this function returns. AStopHint is
  // added to a failure of this step only.
  if (!LockDataDirectory(Lock, CONST_DATA_DIRNAME, CONST_ARTICLES_XML_FILENAME, reason, Files)) {
    std::fprintf(Err, "vorelan-server: %s%s\n", reason.c_str(), AStopHint);
    return false;
  }
  // The settings come first: when they cannot be read, the catalogue is not loaded at all.
  if (!ConfigureBackupsAndJournal(AForm, Files, reason) || !AForm.LoadCatalogue(reason)) {
    std::fprintf(Err, "vorelan-server: %s\n", reason.c_str());
    return false;
  }
  return true;
}

}  // namespace

bool IsHistoryMode(const std::string& AMode) {
  for (const char* mode : kModes) {
    if (AMode == mode) return true;
  }
  return false;
}

std::string HistoryModeNames() {
  return std::string(kModes[0]) + ", " + kModes[1] + " or " + kModes[2];
}

int RunAsOf(const std::string& AMoment, const std::string& AFile, std::FILE* Out, std::FILE* Err,
            TFileSystem& Files) {
  // Tested before Build is given the name, so a refused run has done no work on the file.
  if (IsCatalogueFile(Files, AFile)) {
    std::fprintf(Err, "vorelan-server: as-of never writes the catalogue itself: %s\n",
                 AFile.c_str());
    return 1;
  }
  TCatalogueRebuild rebuild({}, Files);
  std::string reason;
  // Save runs only after a successful Build, and reason then tells of the step that failed.
  if (!rebuild.Build(AMoment, AFile, reason) || !rebuild.Save(reason)) {
    std::fprintf(Err, "vorelan-server: as-of: %s\n", reason.c_str());
    return 1;
  }
  std::fprintf(Out, "vorelan-server: as-of %s: %s written from %s and %zu journal lines\n",
               AMoment.c_str(), AFile.c_str(), rebuild.Backup().c_str(), rebuild.Replayed());
  std::fflush(Out);
  return 0;
}

bool CompareWithJournal(const TXMLDBManager& ACatalogue, std::FILE* Out, bool ASayImpossible,
                        TFileSystem& Files) {
  TScratchFile scratch(Files);
  TCatalogueRebuild rebuild({}, Files);
  std::string reason;
  if (!rebuild.Build("", scratch.Name(), reason) || !rebuild.Save(reason)) {
    // A quiet failure still answers false; the check run passes false here and ignores the answer.
    if (ASayImpossible || rebuild.HasHistory())
      PrintLines({"vorelan-server: journal-check: not possible: " + reason}, Out);
    return false;
  }
  std::string rebuilt;
  std::string catalogue;
  // A failed read counts as different bytes. This result only goes into the report: the answer
  // below rests on the articles, so files that differ in bytes alone still count as identical.
  const bool sameBytes = ReadWholeFile(Files, scratch.Name(), rebuilt, reason) &&
                         ReadWholeFile(Files, CONST_ARTICLES_XML_FILENAME, catalogue, reason) &&
                         rebuilt == catalogue;
  const TCatalogueDifference difference = FirstDifference(rebuild.Catalogue().Store(), ACatalogue);
  PrintLines(JournalCheckReport(rebuild, difference, sameBytes), Out);
  return !difference.Found;
}

int RunJournalCheck(std::FILE* Out, std::FILE* Err, TFileSystem& Files) {
  // Declared before the form, so it is destroyed after it and the folder stays locked for the
  // form's whole life.
  TDataDirLock lock;
  TInertTimerFactory timers;
  TArticles_Form form(nullptr, timers);
  form.SetFileSystem(Files);
  if (!OpenCatalogue(lock, form, "", Err, Files)) return 1;
  TTrace_Form trace;
  M->SetTraceMemo(&trace.Trace_Memo);
  // The catalogue file first holds what the log held.
  form.FormClose();
  // Compared only after a successful save, since CompareWithJournal also reads the catalogue file
  // from disk.
  const bool identical = form.CatalogueSavedAtClose() &&
                         CompareWithJournal(form.Catalogue().Store(), Out, true, Files);
  form.LeaveCatalogueToExit();
  // M would otherwise keep a pointer to trace, which ends with this function.
  M->SetTraceMemo(nullptr);
  return identical ? 0 : 1;
}

int RunUndo(const std::string& ASource, const std::string& ASince, bool AApply, std::FILE* Out,
            std::FILE* Err, TFileSystem& Files) {
  std::string reason;
  // Checked before the lock is taken, so a mistyped moment is reported even while a server is
  // running.
  if (!IsMoment(ASince, reason)) {
    std::fprintf(Err, "vorelan-server: undo: %s\n", reason.c_str());
    return 1;
  }
  TDataDirLock lock;
  TInertTimerFactory timers;
  TArticles_Form form(nullptr, timers);
  form.SetFileSystem(Files);
  if (!OpenCatalogue(lock, form, " (the server must be stopped for an undo)", Err, Files)) {
    return 1;
  }
  TTrace_Form trace;
  M->SetTraceMemo(&trace.Trace_Memo);
  TScratchFile scratch(Files);
  TCatalogueRebuild rebuild({}, Files);
  // Rebuilds the catalogue as of ASince; PlanUndo sets it against the loaded one to find what to
  // put back.
  if (!rebuild.Build(ASince, scratch.Name(), reason)) {
    std::fprintf(Err, "vorelan-server: undo: %s\n", reason.c_str());
    form.LeaveCatalogueToExit();
    // This early return must detach the trace by hand too, as trace is about to be destroyed.
    M->SetTraceMemo(nullptr);
    return 1;
  }
  const TUndoPlan plan = PlanUndo(rebuild, ASource, form.Catalogue().Store());
  PrintLines(UndoListing(plan), Out);
  // A plain listing, or a plan with nothing to put back, leaves the store and the journal alone.
  if (AApply && !plan.PutBack.empty()) {
    // While this object lives, changes are journaled as the maintenance's; it ends with the block,
    // before the window is closed.
    const TChangeJournal::TSourceScope source(form.Journal(), CONST_SOURCE_MAINTENANCE);
    ApplyUndo(plan, form.Catalogue().Store(), form.Journal());
    form.Catalogue().EndOfChange();
  }
  form.FormClose();
  const bool saved = form.CatalogueSavedAtClose();
  if (!saved) std::fprintf(Err, "vorelan-server: %s\n", form.CloseFailureText().c_str());
  // AApply is looked at first, so a listing says "nothing changed" whatever the save gave. One
  // article and two conflicts applied read "1 article put back, 2 conflicts".
  const std::string done = !AApply ? "nothing changed (--apply does it)"
                           : saved ? std::string("saved in ") + CONST_ARTICLES_XML_FILENAME
                                   : std::string("NOT saved in ") + CONST_ARTICLES_XML_FILENAME;
  std::fprintf(Out, "vorelan-server: undo: %zu %s %s, %zu %s, by %s since %s: %s\n",
               plan.PutBack.size(), plan.PutBack.size() == 1 ? "article" : "articles",
               AApply ? "put back" : "to put back", plan.Conflicts.size(),
               plan.Conflicts.size() == 1 ? "conflict" : "conflicts", ASource.c_str(),
               ASince.c_str(), done.c_str());
  std::fflush(Out);
  form.LeaveCatalogueToExit();
  M->SetTraceMemo(nullptr);
  // Conflicts do not change the status; only the save does.
  return saved ? 0 : 1;
}

}  // namespace vorelan
