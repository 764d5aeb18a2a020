// The daily backups of the catalogue.
#include "app/catalogue_backups.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

#include "base/latomic_file.h"
#include "log/ltrace_unit.h"

namespace vorelan {

namespace {

constexpr std::string_view kPrefix = "Articles-";
constexpr std::string_view kSuffix = ".xml";

std::string Failure(const std::string& What, int Err) { return What + " : " + std::strerror(Err); }

// The folder of the catalogue's backups, with the permissions of the folder
// that holds the catalogue (the backups are as private as the catalogue).
bool MakeBackupsFolder(const std::string& ADir, const std::string& ACatalogueFile,
                       std::string& Reason) {
  struct stat st;
  if (::stat(ADir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
  const std::string parent = std::filesystem::path(ACatalogueFile).parent_path().string();
  const mode_t mode =
      ::stat(parent.empty() ? "." : parent.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0755;
  if (::mkdir(ADir.c_str(), mode) != 0 && errno != EEXIST) {
    Reason = Failure("création du dossier " + ADir, errno);
    return false;
  }
  return true;
}

// A copy made the safe way, with the permissions of the original.
bool CopyFile(const std::string& ASource, const std::string& ATarget, std::string& Reason) {
  const int fd = ::open(ASource.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    Reason = Failure("lecture de " + ASource, errno);
    if (fd >= 0) ::close(fd);
    return false;
  }
  TAtomicFileWriter copy;
  bool copied = copy.Open(ATarget, Reason);
  if (copied) {
    copy.Copy(fd, 0, static_cast<uint64_t>(st.st_size));
    copied = copy.Commit(Reason);
  }
  ::close(fd);
  if (copied) ::chmod(ATarget.c_str(), st.st_mode & 07777);
  return copied;
}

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

std::string LocalDate(TClock::TTimePoint At) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(At);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday);
  return text;
}

void TCatalogueBackups::BeforeReplace(const std::string& ACatalogueFile) {
  if (fDays <= 0) return;
  const std::string today = LocalDate(fClock.Now());
  if (today == fDoneFor) return;
  fDoneFor = today;
  const std::string backup = fDir + "/" + BackupFileName(today);
  struct stat st;
  // A backup of today already made (before a restart) is the one to keep;
  // without a catalogue on disk there is nothing to keep.
  if (::lstat(backup.c_str(), &st) == 0 || ::stat(ACatalogueFile.c_str(), &st) != 0) return;
  std::string reason;
  if (!MakeBackupsFolder(fDir, ACatalogueFile, reason) || !Keep(ACatalogueFile, backup, reason)) {
    M->Warning("TCatalogueBackups : sauvegarde du jour impossible :", backup, reason);
  }
  RemoveOldBackups();
}

bool TCatalogueBackups::Keep(const std::string& ACatalogueFile, const std::string& ABackup,
                             std::string& Reason) {
  if (::link(ACatalogueFile.c_str(), ABackup.c_str()) == 0) return true;
  // No hard link here (another file system, or one without them): a copy.
  return CopyFile(ACatalogueFile, ABackup, Reason);
}

void TCatalogueBackups::RemoveOldBackups() {
  std::vector<std::string> dated;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(fDir, error)) {
    const std::string name = entry.path().filename().string();
    if (IsDatedBackupName(name)) dated.push_back(name);
  }
  if (dated.size() <= static_cast<size_t>(fDays)) return;
  // Dates in their names sort as the days do: the oldest come first.
  std::sort(dated.begin(), dated.end());
  for (size_t i = 0; i + static_cast<size_t>(fDays) < dated.size(); ++i) {
    const std::string old = fDir + "/" + dated[i];
    if (::unlink(old.c_str()) != 0) {
      M->Warning("TCatalogueBackups : ancienne sauvegarde non supprimée :", old,
                 std::strerror(errno));
    }
  }
}

}  // namespace vorelan
