#include "platform/label.h"

namespace vorelan {

void TLabel::SetCaption(const std::string& caption) {
  fCaption = caption;
  if (fView) fView->CaptionChanged(fCaption);
}

}  // namespace vorelan
