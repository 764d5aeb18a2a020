// Where each server window lands on each screen when it is placed on a work
// area: the cases both ports' window tests check, in the system-neutral
// rectangle (each test turns it into its own). Header only.
#pragma once

#include <vector>

#include "platform/window_place.h"

namespace vorelan::testing {

// The work areas of the screens the windows meet: the common laptop's and
// the small office screen's, less a 40-pixel taskbar, and a large one.
inline constexpr TScreenRect kLaptopScreen{0, 0, 1366, 728};
inline constexpr TScreenRect kSmallScreen{0, 0, 1024, 728};
inline constexpr TScreenRect kLargeScreen{0, 0, 2560, 1400};

// On either axis: at its place from the layout, or against the work area's
// far edge.
enum class TLands { AtItsPlace, AgainstTheFarEdge };

struct TPlacementCase {
  const char* Name;
  bool Trace;  // the trace window, else the main one
  TScreenRect WorkArea;
  TLands Across, Down;
};

inline const std::vector<TPlacementCase>& PlacementCases() {
  using enum TLands;
  static const std::vector<TPlacementCase> cases = {
      {"main, 1366x768", false, kLaptopScreen, AtItsPlace, AtItsPlace},
      {"main, 1024x768", false, kSmallScreen, AtItsPlace, AtItsPlace},
      {"main, large", false, kLargeScreen, AtItsPlace, AtItsPlace},
      {"trace, 1366x768: past the bottom", true, kLaptopScreen, AtItsPlace, AgainstTheFarEdge},
      {"trace, 1024x768: past both edges", true, kSmallScreen, AgainstTheFarEdge,
       AgainstTheFarEdge},
      {"trace, large", true, kLargeScreen, AtItsPlace, AtItsPlace},
  };
  return cases;
}

}  // namespace vorelan::testing
