// How a view on screen keeps up with a control that changes in bursts: a
// maintenance run adds thousands of lines a second to a memo and moves its
// bar at every article, and a window repainted at each change would spend
// its time painting instead of answering the clients. A view shows the first
// change after a quiet spell at once, gathers the ones that follow, and shows
// them together once the pace allows: the window is repainted a few times a
// second at most, whatever the rate of the changes.
#pragma once

namespace vorelan {

// The shortest time between two showings of one view, in milliseconds.
inline constexpr long long CONST_VIEW_PACE_MS = 200;

// Milliseconds on the views' clock (steady): only differences mean anything.
long long ViewClockMs();

class TViewPace {
 public:
  explicit TViewPace(long long APeriodMs = CONST_VIEW_PACE_MS) : fPeriodMs(APeriodMs) {}

  // How long to wait at ANowMs before showing what is pending: 0 to show it
  // now.
  long long WaitMs(long long ANowMs) const;
  // What was pending is on screen as of ANowMs.
  void Shown(long long ANowMs) {
    fShownAtMs = ANowMs;
    fEverShown = true;
  }

 private:
  long long fPeriodMs;
  long long fShownAtMs = 0;
  bool fEverShown = false;
};

}  // namespace vorelan
