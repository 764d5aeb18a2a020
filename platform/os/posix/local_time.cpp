// Local time on POSIX: the thread-safe localtime_r.
#include "platform/os/local_time.h"

namespace vorelan {

std::tm LocalTime(std::time_t ASeconds) {
  std::tm local{};
  localtime_r(&ASeconds, &local);
  return local;
}

}  // namespace vorelan
