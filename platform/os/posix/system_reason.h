// How the POSIX door words a failure: what failed, then the system's reason.
#pragma once

#include <cstring>
#include <string>

namespace vorelan::posix {

inline std::string Failure(const std::string& What, int Err) {
  return What + " : " + std::strerror(Err);
}

}  // namespace vorelan::posix
