// Where a window of the layout lands on work areas of every size: kept where
// it fits, moved the least where it does not, never resized.
#include "platform/window_place.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace vorelan {

std::ostream& operator<<(std::ostream& out, const TScreenRect& r) {
  return out << r.Left << "," << r.Top << " " << r.Width << "x" << r.Height;
}

namespace {

struct TPlaceCase {
  const char* Name;
  TScreenRect Window;
  TScreenRect WorkArea;
  int Left, Top;  // where it must land
};

// The trace window's frame at its layout place, as Windows 10 frames it.
constexpr TScreenRect kTrace{911, 570, 379, 215};
// The main window's.
constexpr TScreenRect kMain{69, 194, 862, 461};

TEST(PlaceInside, KeepsWhatFitsAndMovesTheRestTheLeast) {
  const std::vector<TPlaceCase> cases = {
      {"the main window on 1366x768 less its taskbar", kMain, {0, 0, 1366, 728}, 69, 194},
      {"the main window on 1024x768", kMain, {0, 0, 1024, 728}, 69, 194},
      {"the trace window on a large screen", kTrace, {0, 0, 2560, 1400}, 911, 570},
      {"the trace window past the bottom of 1366x768", kTrace, {0, 0, 1366, 728}, 911, 513},
      {"the trace window past both edges of 1024x768", kTrace, {0, 0, 1024, 728}, 645, 513},
      {"exactly at the far edges", {10, 20, 90, 80}, {0, 0, 100, 100}, 10, 20},
      {"a pixel past the right edge", {11, 0, 90, 80}, {0, 0, 100, 100}, 10, 0},
      {"left of the work area", {-50, 10, 90, 80}, {0, 0, 200, 200}, 0, 10},
      {"above the work area", {10, -5, 90, 80}, {0, 0, 200, 200}, 10, 0},
      {"a taskbar on the left and on top", {0, 0, 90, 80}, {60, 40, 800, 600}, 60, 40},
      {"on a second screen right of the first",
       {3000, 900, 400, 300},
       {1920, 0, 1280, 1000},
       2800,
       700},
      {"wider and taller than the work area: the caption kept in reach",
       {300, 300, 1200, 900},
       {0, 0, 1024, 728},
       0,
       0},
  };
  for (const TPlaceCase& c : cases) {
    const TScreenRect placed = PlaceInside(c.Window, c.WorkArea);
    EXPECT_EQ(placed, (TScreenRect{c.Left, c.Top, c.Window.Width, c.Window.Height})) << c.Name;
  }
}

}  // namespace
}  // namespace vorelan
