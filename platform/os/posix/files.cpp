// Files and folders by name on POSIX: what the seam does not carry.
#include "platform/os/files.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vorelan {

bool ChangeWorkingDirectory(const std::string& ADir, std::string& Reason) {
  if (::chdir(ADir.c_str()) == 0) return true;
  Reason = std::strerror(errno);
  return false;
}

std::string WriteAccessExample(const std::string& AFolder) { return "chown -R USER " + AFolder; }

}  // namespace vorelan
