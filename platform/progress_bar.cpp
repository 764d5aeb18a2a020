/*
 * Clamps each value before storing it, then hands the stored result to the view if one is
 * attached.
 */
#include "platform/progress_bar.h"

#include <algorithm>

namespace vorelan {

void TProgressBar::SetMax(int max) {
  fMax = std::max(0, max);
  if (fView) fView->MaxChanged(fMax);
  // With position 80, SetMax(50) moves it to 50.
  if (fPosition > fMax) SetPosition(fMax);
}

void TProgressBar::SetPosition(int position) {
  fPosition = std::clamp(position, 0, fMax);
  if (fView) fView->PositionChanged(fPosition);
}

void TProgressBar::Repaint() {
  if (fView) fView->RepaintNow();
}

}  // namespace vorelan
