// Files and folders by name on Windows, through the wide API: what the seam
// does not carry.
#include "platform/os/files.h"

#include "platform/os/windows/handles.h"
#include "platform/os/windows/system_text.h"

namespace vorelan {

using windows::Wide;

bool ChangeWorkingDirectory(const std::string& ADir, std::string& Reason) {
  if (SetCurrentDirectoryW(Wide(ADir).c_str())) return true;
  Reason = windows::LastReason();
  return false;
}

std::string WriteAccessExample(const std::string& AFolder) {
  return "icacls \"" + AFolder + "\" /grant USER:(OI)(CI)M";
}

}  // namespace vorelan
