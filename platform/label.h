// A static text on a window: only its caption changes.
#pragma once

#include <string>

namespace vorelan {

// Mirrors a label's caption on screen. Called on the event-loop thread.
class TLabelView {
 public:
  virtual ~TLabelView() = default;
  virtual void CaptionChanged(const std::string& caption) = 0;
};

class TLabel {
 public:
  TLabel() = default;
  explicit TLabel(std::string caption) : fCaption(std::move(caption)) {}

  const std::string& Caption() const { return fCaption; }
  void SetCaption(const std::string& caption);

  // The view is not owned; nullptr detaches it.
  void SetView(TLabelView* view) { fView = view; }

 private:
  std::string fCaption;
  TLabelView* fView = nullptr;
};

}  // namespace vorelan
