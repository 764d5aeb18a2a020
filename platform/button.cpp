/*
 * Stores each new state before notifying any attached view; a click while disabled or without a
 * handler is ignored.
 */
#include "platform/button.h"

namespace vorelan {

void TButton::SetCaption(const std::string& caption) {
  fCaption = caption;
  if (fView) fView->CaptionChanged(fCaption);
}

void TButton::SetEnabled(bool enabled) {
  fEnabled = enabled;
  if (fView) fView->EnabledChanged(fEnabled);
}

void TButton::Click() {
  if (fEnabled && OnClick) OnClick();
}

}  // namespace vorelan
