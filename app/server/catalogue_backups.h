// Daily backups of the catalogue. Before the first checkpoint of each day
// (local date) that replaces ./Data/Articles.xml, the file about to be replaced is
// kept as ./Data/Backups/Articles-YYYY-MM-DD.xml: a hard link to it where the
// file system allows one (the checkpoint then puts a new file in the catalogue's
// place and the link keeps the old one), a copy otherwise. The BackupDays
// most recent backups are kept and the older dated ones removed; no other
// file of the folder is touched. Each backup keeps beside it the journal
// point of the file it keeps (app/journal_point.h). A backup that fails is reported in the
// trace and the checkpoint goes on.
#pragma once

#include <string>
#include <string_view>

#include "app/catalogue/data_files.h"
#include "app/catalogue/vorelan_clock.h"
#include "app/server/server_settings.h"
#include "platform/os/file_system.h"

namespace vorelan {

// "Articles-YYYY-MM-DD.xml", the backup of the day ADate ("YYYY-MM-DD").
std::string BackupFileName(std::string_view ADate);
// Whether AName (without folder) is a dated backup's name.
bool IsDatedBackupName(std::string_view AName);

class TCatalogueBackups {
 public:
  // The day is read on AClock, which must outlive this object.
  explicit TCatalogueBackups(const TClock& AClock, std::string ABackupsDir = CONST_BACKUPS_DIRNAME)
      : fClock(AClock), fDir(std::move(ABackupsDir)) {}

  void SetDays(int Days) { fDays = Days; }
  int Days() const { return fDays; }
  // Where the backups are made and removed: the system's file system unless
  // a test wraps it; it must be safe on the disk writer's thread and
  // outlive this object. Before the first checkpoint.
  void SetFileSystem(TFileSystem& AFiles) { fFiles = &AFiles; }

  // Called before each checkpoint replaces ACatalogueFile, on the disk
  // writer's thread (so it reports nothing itself): keeps the file as the
  // day's backup when the day has none yet, then removes the backups beyond
  // the kept number. Answers what failed, for the operator ("" when
  // nothing): the checkpoint goes on whatever happens here.
  std::string BeforeReplace(const std::string& ACatalogueFile);

 private:
  // Links or copies ACatalogueFile to ABackup. False with Reason.
  bool Keep(const std::string& ACatalogueFile, const std::string& ABackup, std::string& Reason);
  // Copies the journal point of ACatalogueFile beside ABackup.
  bool KeepPoint(const std::string& ACatalogueFile, const std::string& ABackup,
                 std::string& Reason);
  // Answers what could not be removed (a backup and its point).
  std::string RemoveOldBackups();

  const TClock& fClock;
  std::string fDir;
  TFileSystem* fFiles = &SystemFileSystem();
  int fDays = CONST_DEFAULT_BACKUP_DAYS;
  // The day whose backup was made or tried: one attempt a day, so that a
  // failing backup is reported once and not at every checkpoint.
  std::string fDoneFor;
};

}  // namespace vorelan
