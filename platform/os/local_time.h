// The calendar in the machine's time zone, for dates in names and stamps.
#pragma once

#include <ctime>

namespace vorelan {

// ASeconds since the epoch as a local calendar date and time.
std::tm LocalTime(std::time_t ASeconds);

}  // namespace vorelan
