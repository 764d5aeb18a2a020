/*
 * Tells a view how long to hold back its next showing.
 */
#include "platform/view_pace.h"

#include <chrono>

namespace vorelan {

long long ViewClockMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

long long TViewPace::WaitMs(long long ANowMs) const {
  if (!fEverShown) return 0;
  const long long since = ANowMs - fShownAtMs;
  // Period 200, shown at 1000: at 1050 wait 150, at 1200 wait 0.
  return since >= fPeriodMs || since < 0 ? 0 : fPeriodMs - since;
}

}  // namespace vorelan
