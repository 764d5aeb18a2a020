#include "app/data_dir_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace vorelan {

TDataDirLock::~TDataDirLock() {
  if (fFd >= 0) close(fFd);  // closing the last descriptor releases the flock
}

bool TDataDirLock::Acquire(const std::string& DataDir, std::string& Reason) {
  if (fFd >= 0) return true;
  const int fd = open(DataDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    Reason = "cannot open the data directory " + DataDir + ": " + std::strerror(errno);
    return false;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    close(fd);
    if (err == EWOULDBLOCK) {
      Reason = "another Vorelan server (or maintenance run) is already working on " + DataDir;
    } else {
      Reason = "cannot lock the data directory " + DataDir + ": " + std::strerror(err);
    }
    return false;
  }
  fFd = fd;
  return true;
}

bool LockDataDirectory(TDataDirLock& Lock, const std::string& DataDir,
                       const std::string& CatalogueFile, std::string& Reason) {
  std::error_code error;
  if (!std::filesystem::is_directory(DataDir, error)) {
    Reason = "cannot load the catalogue " + CatalogueFile + ": the data directory " + DataDir +
             " does not exist (vorelan-server --init creates an empty one)";
    return false;
  }
  return Lock.Acquire(DataDir, Reason);
}

}  // namespace vorelan
