/*
 * Gives one process at a time the use of the data directory, through an flock on the folder
 * itself. LockDataDirectory checks that the folder exists, has Acquire take the lock, then proves
 * by a trial file that it can be written. The lock lasts as long as the TDataDirLock object, and
 * each refusal fills Reason for the operator.
 */
#include "app/data_dir_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace vorelan {

namespace {

// Creates and removes a file in DataDir, as every save does. False with a
// reason for the operator naming the folder and what to do.
bool DataDirectoryIsWritable(const std::string& DataDir, std::string& Reason) {
  std::string probe = DataDir + "/.vorelan-write-check.XXXXXX";
  const int fd = mkstemp(probe.data());
  if (fd >= 0) {
    close(fd);
    if (unlink(probe.c_str()) == 0) return true;
  }
  // Saved at once, because the filesystem calls below may change errno. It comes from mkstemp or,
  // when the file was made but not removed, from unlink.
  const int err = errno;
  std::error_code error;
  const std::string folder = std::filesystem::absolute(DataDir, error).lexically_normal().string();
  Reason = "the data directory " + folder + " cannot be written (" + std::strerror(err) +
           "): the server saves the catalogue there; give the user running the server the " +
           "right to create and replace files in it (for example: chown -R USER " + folder + ")";
  return false;
}

}  // namespace

TDataDirLock::~TDataDirLock() {
  if (fFd >= 0) close(fFd);  // closing the last descriptor releases the flock
}

bool TDataDirLock::Acquire(const std::string& DataDir, std::string& Reason) {
  // A second open of the folder would conflict with the flock this object already holds, so a
  // repeated call stops here.
  if (fFd >= 0) return true;
  // O_CLOEXEC keeps the descriptor out of programs this process executes, which would otherwise
  // hold the lock after it ends.
  const int fd = open(DataDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    Reason = "cannot open the data directory " + DataDir + ": " + std::strerror(errno);
    return false;
  }
  // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting for its owner.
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
  // The lock comes first, so a process that is refused it writes nothing in the folder. When the
  // write test fails, Lock still holds the folder until it is destroyed.
  return Lock.Acquire(DataDir, Reason) && DataDirectoryIsWritable(DataDir, Reason);
}

}  // namespace vorelan
