// Local time on Windows: the C runtime's thread-safe localtime_s.
#include "platform/os/local_time.h"

namespace vorelan {

std::tm LocalTime(std::time_t ASeconds) {
  std::tm local{};
  localtime_s(&local, &ASeconds);
  return local;
}

}  // namespace vorelan
