// Where a top-level window goes on the screen. The layout gives each window
// its place, chosen on a large screen; on a smaller one (1366x768, 1024x768)
// that place can run past the work area (the screen less its taskbar), and a
// window that cannot be seen cannot be read or closed. Both ports place
// their windows through PlaceInside.
#pragma once

namespace vorelan {

// A window's frame, or a work area, in screen pixels.
struct TScreenRect {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;

  int Right() const { return Left + Width; }
  int Bottom() const { return Top + Height; }
  bool operator==(const TScreenRect&) const = default;
};

// AWindow where it is when it lies inside AWorkArea; otherwise moved, by the
// least, until it does, its size kept. A window wider or taller than the
// work area keeps its left or top edge on it: its caption and its menu stay
// within reach.
TScreenRect PlaceInside(const TScreenRect& AWindow, const TScreenRect& AWorkArea);

}  // namespace vorelan
