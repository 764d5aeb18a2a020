// Outside values quoted in a report are cut short: a garbage datagram must
// not flood the trace.
#pragma once

#include <cstddef>
#include <string>

namespace vorelan {

inline std::string ForLog(const std::string& St) {
  constexpr size_t kMax = 64;
  return St.size() <= kMax ? St : St.substr(0, kMax) + "...";
}

}  // namespace vorelan
