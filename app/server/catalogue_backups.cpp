// The daily backups of the catalogue.
#include "app/server/catalogue_backups.h"

#include <algorithm>
#include <vector>

#include "app/catalogue/journal_point.h"
#include "platform/os/whole_files.h"

namespace vorelan {

namespace {

constexpr std::string_view kPrefix = "Articles-";
constexpr std::string_view kSuffix = ".xml";

}  // namespace

std::string BackupFileName(std::string_view ADate) {
  return std::string(kPrefix) + std::string(ADate) + std::string(kSuffix);
}

bool IsDatedBackupName(std::string_view AName) {
  // "Articles-" YYYY "-" MM "-" DD ".xml"
  constexpr std::string_view kShape = "0000-00-00";
  if (AName.size() != kPrefix.size() + kShape.size() + kSuffix.size() ||
      !AName.starts_with(kPrefix) || !AName.ends_with(kSuffix)) {
    return false;
  }
  const std::string_view date = AName.substr(kPrefix.size(), kShape.size());
  for (size_t i = 0; i < kShape.size(); ++i) {
    const bool digit = date[i] >= '0' && date[i] <= '9';
    if (kShape[i] == '-' ? date[i] != '-' : !digit) return false;
  }
  return true;
}

std::string TCatalogueBackups::BeforeReplace(const std::string& ACatalogueFile) {
  if (fDays <= 0) return "";
  const std::string today = LocalDate(fClock.Now());
  if (today == fDoneFor) return "";
  fDoneFor = today;
  const std::string backup = fDir + "/" + BackupFileName(today);
  // A backup of today already made (before a restart) is the one to keep;
  // without a catalogue on disk there is nothing to keep.
  TFileIdentity catalogue;
  if (fFiles->NameIsTaken(backup) || !fFiles->IdentityOf(ACatalogueFile, catalogue)) return "";
  // The backups are as private as the catalogue: their folder gets the
  // permissions of the folder that holds it.
  std::string reason;
  std::string problems;
  if (!fFiles->MakeFolderLike(fDir, FolderOf(ACatalogueFile), reason) ||
      !Keep(ACatalogueFile, backup, reason)) {
    problems = "TCatalogueBackups : sauvegarde du jour impossible : " + backup + " " + reason;
  } else if (!KeepPoint(ACatalogueFile, backup, reason)) {
    problems = "TCatalogueBackups : point du journal de la sauvegarde non ecrit : " + backup + " " +
               reason;
  }
  const std::string old = RemoveOldBackups();
  if (!old.empty()) problems += (problems.empty() ? "" : "; ") + old;
  return problems;
}

bool TCatalogueBackups::Keep(const std::string& ACatalogueFile, const std::string& ABackup,
                             std::string& Reason) {
  // A hard link where the file system has them, a copy elsewhere.
  return LinkOrCopyFile(*fFiles, ACatalogueFile, ABackup, Reason);
}

bool TCatalogueBackups::KeepPoint(const std::string& ACatalogueFile, const std::string& ABackup,
                                  std::string& Reason) {
  // The backup follows the journal where the file it keeps does; a file
  // without a point gives a backup without one (its point is unknown).
  const std::string point = JournalPointFileFor(ACatalogueFile);
  const std::string backupPoint = JournalPointFileFor(ABackup);
  if (!fFiles->NameIsTaken(point)) {
    return !fFiles->NameIsTaken(backupPoint) || fFiles->Remove(backupPoint, Reason);
  }
  std::string text;
  return ReadWholeFile(*fFiles, point, text, Reason) &&
         ReplaceFileWith(*fFiles, backupPoint, text, Reason);
}

std::string TCatalogueBackups::RemoveOldBackups() {
  // A folder that cannot be read holds nothing to remove: the next day's
  // backup tries again.
  std::vector<std::string> names;
  std::string reason;
  if (!fFiles->ListFolder(fDir, names, reason)) return "";
  std::vector<std::string> dated;
  for (const std::string& name : names) {
    if (IsDatedBackupName(name)) dated.push_back(name);
  }
  if (dated.size() <= static_cast<size_t>(fDays)) return "";
  // Dates in their names sort as the days do: the oldest come first.
  std::sort(dated.begin(), dated.end());
  std::string problems;
  for (size_t i = 0; i + static_cast<size_t>(fDays) < dated.size(); ++i) {
    const std::string old = fDir + "/" + dated[i];
    const std::string oldPoint = JournalPointFileFor(old);
    if (fFiles->NameIsTaken(oldPoint)) fFiles->Remove(oldPoint, reason);
    if (!fFiles->Remove(old, reason)) {
      problems += (problems.empty() ? "" : "; ") +
                  std::string("TCatalogueBackups : ancienne sauvegarde non supprimée : ") + old +
                  " " + SystemWordsOf(reason);
    }
  }
  return problems;
}

}  // namespace vorelan
