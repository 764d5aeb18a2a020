// Keeps two programs from working on the same ./Data at once: the server and
// the maintenance runs both hold this lock for as long as they run.
//
// The lock is the system's lock on the data directory itself, so taking it
// writes nothing, and the system releases it when the process ends, however
// it ends.
#pragma once

#include <string>

#include "platform/os/directory_lock.h"
#include "platform/os/file_system.h"

namespace vorelan {

class TDataDirLock {
 public:
  // Takes the lock on DataDir without waiting. False, with a reason meant for
  // the operator, when the directory cannot be opened or another process
  // holds the lock.
  bool Acquire(const std::string& DataDir, std::string& Reason);
  bool Held() const { return fLock.Held(); }

 private:
  TDirectoryLock fLock;
};

// Start-up of every program that works on ./Data: checks that DataDir exists
// (a missing one is reported as a catalogue that cannot be loaded, with a
// hint to --init), takes Lock on it, and checks that a file can be created
// and removed there: a server that cannot write its log would answer edits
// it then loses. Every check goes through Files. False with a reason for the
// operator.
bool LockDataDirectory(TDataDirLock& Lock, const std::string& DataDir,
                       const std::string& CatalogueFile, std::string& Reason,
                       TFileSystem& Files = SystemFileSystem());

}  // namespace vorelan
