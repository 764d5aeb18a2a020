// Files and folders by name on Windows, through the wide API. Windows keeps
// no permission bits: a new file or folder takes the access rules its
// folder hands down, which is what the POSIX door's copied modes are for.
#include "platform/os/files.h"

#include "platform/os/windows/handles.h"
#include "platform/os/windows/system_text.h"

namespace vorelan {

using windows::Wide;

bool RemoveFile(const std::string& AName, std::string& Reason) {
  if (DeleteFileW(Wide(AName).c_str())) return true;
  Reason = windows::LastReason();
  return false;
}

bool ChangeWorkingDirectory(const std::string& ADir, std::string& Reason) {
  if (SetCurrentDirectoryW(Wide(ADir).c_str())) return true;
  Reason = windows::LastReason();
  return false;
}

std::string WriteAccessExample(const std::string& AFolder) {
  return "icacls \"" + AFolder + "\" /grant USER:(OI)(CI)M";
}

}  // namespace vorelan
