// Daily backups of the catalogue. Before the first save of each day (local
// date) that replaces ./Data/Articles.xml, the file about to be replaced is
// kept as ./Data/Backups/Articles-YYYY-MM-DD.xml: a hard link to it where the
// file system allows one (the save then puts a new file in the catalogue's
// place and the link keeps the old one), a copy otherwise. The BackupDays
// most recent backups are kept and the older dated ones removed; no other
// file of the folder is touched. A backup that fails is reported in the
// trace and the save goes on.
#pragma once

#include <string>
#include <string_view>

#include "app/vorelan_clock.h"

namespace vorelan {

class TIniManager;

inline constexpr const char* CONST_BACKUPS_DIRNAME = "./Data/Backups";
// The BackupDays setting of section [general]: how many daily backups are
// kept; 0 turns the backups off.
inline constexpr const char* CONST_BACKUP_DAYS_KEY = "BackupDays";
inline constexpr int CONST_DEFAULT_BACKUP_DAYS = 14;
inline constexpr int CONST_MAX_BACKUP_DAYS = 36500;

// Reads BackupDays: absent, it is the default. False, with a reason naming
// the setting and its value, when the value is not a number of days from 0
// to CONST_MAX_BACKUP_DAYS: the server does not start then.
bool ReadBackupDays(const TIniManager& AIni, int& Days, std::string& Reason);

// "Articles-YYYY-MM-DD.xml", the backup of the day ADate ("YYYY-MM-DD").
std::string BackupFileName(std::string_view ADate);
// Whether AName (without folder) is a dated backup's name.
bool IsDatedBackupName(std::string_view AName);
// "YYYY-MM-DD" of At in local time.
std::string LocalDate(TClock::TTimePoint At);

class TCatalogueBackups {
 public:
  // The day is read on AClock, which must outlive this object.
  explicit TCatalogueBackups(const TClock& AClock, std::string ABackupsDir = CONST_BACKUPS_DIRNAME)
      : fClock(AClock), fDir(std::move(ABackupsDir)) {}

  void SetDays(int Days) { fDays = Days; }
  int Days() const { return fDays; }

  // Called before each save that replaces ACatalogueFile: keeps the file as
  // the day's backup when the day has none yet, then removes the backups
  // beyond the kept number. Failures are reported, never returned: the save
  // goes on whatever happens here.
  void BeforeReplace(const std::string& ACatalogueFile);

 private:
  // Links or copies ACatalogueFile to ABackup. False with Reason.
  static bool Keep(const std::string& ACatalogueFile, const std::string& ABackup,
                   std::string& Reason);
  void RemoveOldBackups();

  const TClock& fClock;
  std::string fDir;
  int fDays = CONST_DEFAULT_BACKUP_DAYS;
  // The day whose backup was made or tried: one attempt a day, so that a
  // failing backup is reported once and not at every save.
  std::string fDoneFor;
};

}  // namespace vorelan
