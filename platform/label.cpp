#include "platform/label.h"

namespace vorelan {

void TLabel::SetCaption(const std::string& caption) {
  // The status line is set after every request, mostly to what it shows:
  // a window repaints only when it changes.
  if (caption == fCaption) return;
  fCaption = caption;
  if (fView) fView->CaptionChanged(fCaption);
}

}  // namespace vorelan
