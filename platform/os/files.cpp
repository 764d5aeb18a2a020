// The calls by name that the file system seam now carries, kept for the
// callers not yet given a seam of their own: each goes to the system's.
#include "platform/os/files.h"

#include "platform/os/file_system.h"
#include "platform/os/whole_files.h"

namespace vorelan {

std::vector<std::string> RegularFilesIn(const std::string& AFolder) {
  std::vector<std::string> names;
  std::string ignored;
  SystemFileSystem().ListFolder(AFolder, names, ignored);
  return names;
}

bool NameIsTaken(const std::string& AName) { return SystemFileSystem().NameIsTaken(AName); }

bool MakeFolderLike(const std::string& AFolder, const std::string& AModel, std::string& Reason) {
  return SystemFileSystem().MakeFolderLike(AFolder, AModel, Reason);
}

bool LinkOrCopyFile(const std::string& ASource, const std::string& ATarget, std::string& Reason) {
  return LinkOrCopyFile(SystemFileSystem(), ASource, ATarget, Reason);
}

bool CanCreateAndRemoveFileIn(const std::string& AFolder, const std::string& AProbePrefix,
                              std::string& Reason) {
  return CanCreateAndRemoveFileIn(SystemFileSystem(), AFolder, AProbePrefix, Reason);
}

}  // namespace vorelan
