// Files and folders by name on POSIX.
#include "platform/os/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/os/atomic_file.h"
#include "platform/os/posix/system_reason.h"

namespace vorelan {

namespace {

using posix::Failure;

// A copy made the safe way, with the permissions of the original.
bool CopyFile(const std::string& ASource, const std::string& ATarget, std::string& Reason) {
  struct stat st;
  if (::stat(ASource.c_str(), &st) != 0) {
    Reason = Failure("lecture de " + ASource, errno);
    return false;
  }
  if (!ReplaceFileWithCopy(ASource, ATarget, Reason)) return false;
  ::chmod(ATarget.c_str(), st.st_mode & 07777);
  return true;
}

}  // namespace

bool RemoveFile(const std::string& AName, std::string& Reason) {
  if (::unlink(AName.c_str()) == 0) return true;
  Reason = std::strerror(errno);
  return false;
}

bool NameIsTaken(const std::string& AName) {
  struct stat st;
  return ::lstat(AName.c_str(), &st) == 0;
}

bool MakeFolderLike(const std::string& AFolder, const std::string& AModel, std::string& Reason) {
  struct stat st;
  if (::stat(AFolder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
  const mode_t mode = ::stat(AModel.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0755;
  if (::mkdir(AFolder.c_str(), mode) == 0) return true;
  // Made meanwhile by someone else, or something else of that name.
  const int err = errno == EEXIST && ::stat(AFolder.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)
                      ? ENOTDIR
                      : errno;
  if (err == EEXIST) return true;
  Reason = Failure("création du dossier " + AFolder, err);
  return false;
}

bool LinkOrCopyFile(const std::string& ASource, const std::string& ATarget, std::string& Reason) {
  if (::link(ASource.c_str(), ATarget.c_str()) == 0) return true;
  return CopyFile(ASource, ATarget, Reason);
}

bool CanCreateAndRemoveFileIn(const std::string& AFolder, const std::string& AProbePrefix,
                              std::string& Reason) {
  std::string probe = AFolder + "/" + AProbePrefix + ".XXXXXX";
  const int fd = ::mkstemp(probe.data());
  if (fd >= 0) {
    ::close(fd);
    if (::unlink(probe.c_str()) == 0) return true;
  }
  Reason = std::strerror(errno);
  return false;
}

bool ChangeWorkingDirectory(const std::string& ADir, std::string& Reason) {
  if (::chdir(ADir.c_str()) == 0) return true;
  Reason = std::strerror(errno);
  return false;
}

std::string WriteAccessExample(const std::string& AFolder) { return "chown -R USER " + AFolder; }

}  // namespace vorelan
