// An exclusive lock on a folder, held by one process at a time. Taking it
// writes nothing, and the system releases it when the process ends, however
// it ends.
#pragma once

#include <cstdint>
#include <string>

namespace vorelan {

class TDirectoryLock {
 public:
  enum class TOutcome {
    Held,           // this object holds the lock now
    CannotOpen,     // the folder cannot be opened (Reason says why)
    HeldElsewhere,  // another holder has it: another process, or another object here
    CannotLock,     // the system refused the lock (Reason says why)
  };

  TDirectoryLock() = default;
  // Releases the lock.
  ~TDirectoryLock();
  TDirectoryLock(const TDirectoryLock&) = delete;
  TDirectoryLock& operator=(const TDirectoryLock&) = delete;

  // Takes the lock on AFolder without waiting; Held at once when this object
  // holds it already. Reason is the system's reason of a failure.
  TOutcome Acquire(const std::string& AFolder, std::string& Reason);
  bool Held() const { return fHandle != kNoHandle; }

 private:
  static constexpr std::intptr_t kNoHandle = -1;
  // The open folder that carries the lock (a descriptor on POSIX).
  std::intptr_t fHandle = kNoHandle;
};

}  // namespace vorelan
