#include "platform/window_place.h"

#include <algorithm>

namespace vorelan {

namespace {

// The start of a span of Length on the axis, within [AreaStart, AreaEnd) when
// it fits, else at AreaStart.
int Inside(int Start, int Length, int AreaStart, int AreaEnd) {
  return std::max(AreaStart, std::min(Start, AreaEnd - Length));
}

}  // namespace

TScreenRect PlaceInside(const TScreenRect& AWindow, const TScreenRect& AWorkArea) {
  TScreenRect placed = AWindow;
  placed.Left = Inside(AWindow.Left, AWindow.Width, AWorkArea.Left, AWorkArea.Right());
  placed.Top = Inside(AWindow.Top, AWindow.Height, AWorkArea.Top, AWorkArea.Bottom());
  return placed;
}

}  // namespace vorelan
