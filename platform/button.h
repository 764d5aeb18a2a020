// A push button: a caption, an enabled state and a click event.
#pragma once

#include <functional>
#include <string>

namespace vorelan {

// Mirrors a button's caption and enabled state on screen.
class TButtonView {
 public:
  virtual ~TButtonView() = default;
  virtual void CaptionChanged(const std::string& caption) = 0;
  virtual void EnabledChanged(bool enabled) = 0;
};

class TButton {
 public:
  TButton() = default;
  explicit TButton(std::string caption, bool enabled = true)
      : fCaption(std::move(caption)), fEnabled(enabled) {}

  const std::string& Caption() const { return fCaption; }
  void SetCaption(const std::string& caption);
  bool Enabled() const { return fEnabled; }
  void SetEnabled(bool enabled);

  // What the operator's click (or a test) triggers: runs OnClick when the
  // button is enabled and has a handler, like a real button would.
  void Click();

  // May be empty: a button without a handler does nothing.
  std::function<void()> OnClick;

  // The view is not owned; nullptr detaches it.
  void SetView(TButtonView* view) { fView = view; }

 private:
  std::string fCaption;
  bool fEnabled = true;
  TButtonView* fView = nullptr;
};

}  // namespace vorelan
