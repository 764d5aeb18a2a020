// The folder lock on POSIX: an flock on the folder's own descriptor, which
// the system drops when the last descriptor closes, at exit too.
#include "platform/os/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vorelan {

TDirectoryLock::~TDirectoryLock() {
  if (fHandle != kNoHandle) ::close(static_cast<int>(fHandle));
}

TDirectoryLock::TOutcome TDirectoryLock::Acquire(const std::string& AFolder, std::string& Reason) {
  if (fHandle != kNoHandle) return TOutcome::Held;
  const int fd = ::open(AFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    Reason = std::strerror(errno);
    return TOutcome::CannotOpen;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return TOutcome::HeldElsewhere;
    Reason = std::strerror(err);
    return TOutcome::CannotLock;
  }
  fHandle = fd;
  return TOutcome::Held;
}

}  // namespace vorelan
