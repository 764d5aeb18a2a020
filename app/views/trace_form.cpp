/*
 * Show and Close both go through SetVisible, which stores the new state before calling
 * OnVisibleChanged.
 */
#include "app/views/trace_form.h"

namespace vorelan {

TTrace_Form::TTrace_Form() {
  for (size_t i = 0; i < Labels.size(); ++i) Labels[i].SetCaption("Label" + std::to_string(i + 1));
  Button1.OnClick = [this] { Trace_Memo.Clear(); };
}

void TTrace_Form::Show() { SetVisible(true); }

void TTrace_Form::Close() { SetVisible(false); }

void TTrace_Form::SetVisible(bool visible) {
  // An unchanged state stops here, so a callback echoing it back cannot recurse.
  if (fVisible == visible) return;
  fVisible = visible;
  if (OnVisibleChanged) OnVisibleChanged(fVisible);
}

}  // namespace vorelan
