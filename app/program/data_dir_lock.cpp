#include "app/program/data_dir_lock.h"

#include <filesystem>

#include "platform/os/files.h"
#include "platform/os/whole_files.h"

namespace vorelan {

namespace {

// Creates and removes a file in DataDir, as the log and each checkpoint do.
// False with a reason for the operator naming the folder and what to do.
bool DataDirectoryIsWritable(TFileSystem& Files, const std::string& DataDir, std::string& Reason) {
  std::string why;
  if (CanCreateAndRemoveFileIn(Files, DataDir, ".vorelan-write-check", why)) return true;
  // Only the working directory is read, to name the folder in full.
  std::error_code error;
  const std::string folder = std::filesystem::absolute(DataDir, error).lexically_normal().string();
  Reason = "the data directory " + folder + " cannot be written (" + why +
           "): the server saves the catalogue there; give the user running the server the " +
           "right to create and replace files in it (for example: " + WriteAccessExample(folder) +
           ")";
  return false;
}

}  // namespace

bool TDataDirLock::Acquire(const std::string& DataDir, std::string& Reason) {
  std::string why;
  switch (fLock.Acquire(DataDir, why)) {
    case TDirectoryLock::TOutcome::Held: return true;
    case TDirectoryLock::TOutcome::CannotOpen:
      Reason = "cannot open the data directory " + DataDir + ": " + why;
      return false;
    case TDirectoryLock::TOutcome::HeldElsewhere:
      Reason = "another Vorelan server (or maintenance run) is already working on " + DataDir;
      return false;
    case TDirectoryLock::TOutcome::CannotLock:
      Reason = "cannot lock the data directory " + DataDir + ": " + why;
      return false;
  }
  return false;
}

bool LockDataDirectory(TDataDirLock& Lock, const std::string& DataDir,
                       const std::string& CatalogueFile, std::string& Reason, TFileSystem& Files) {
  TFileIdentity identity;
  if (!Files.IdentityOf(DataDir, identity) || !identity.Folder) {
    Reason = "cannot load the catalogue " + CatalogueFile + ": the data directory " + DataDir +
             " does not exist (vorelan-server --init creates an empty one)";
    return false;
  }
  return Lock.Acquire(DataDir, Reason) && DataDirectoryIsWritable(Files, DataDir, Reason);
}

}  // namespace vorelan
