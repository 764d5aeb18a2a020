// Views that mirror the plain control models on Win32 controls. Each view
// binds one model to one control (owned by its window) and detaches from the
// model when destroyed. A button's clicks come from its window
// (TWin32Window::AddButton) to Clicked().
#pragma once

#include <windows.h>

// <windows.h> makes SendMessage a macro (SendMessageW), which would rename
// the UDP component's own SendMessage wherever both are seen: the Win32 code
// calls SendMessageW by its name.
#undef SendMessage

#include <functional>
#include <string>

#include "platform/button.h"
#include "platform/label.h"
#include "platform/memo.h"
#include "platform/progress_bar.h"

namespace vorelan {

// A memo in a read-only multi-line edit control, one control line per memo
// line. The newest line stays in sight unless the operator scrolled back.
class TWin32MemoView : public TMemoView {
 public:
  TWin32MemoView(TMemo& memo, HWND control);
  ~TWin32MemoView() override;
  TWin32MemoView(const TWin32MemoView&) = delete;
  TWin32MemoView& operator=(const TWin32MemoView&) = delete;

  void LineAdded(const std::string& line) override;
  void LineChanged(int index, const std::string& line) override;
  void FirstLineRemoved() override;
  void Cleared() override;
  void RepaintNow() override;

  HWND Control() const { return fControl; }
  // The control's whole text, lines separated by CR LF: what the operator sees.
  std::string ShownText() const;

 private:
  // Replaces the characters from..to of the control with text, keeping the
  // operator's selection and, unless they were at the end, their place.
  void Replace(int from, int to, const std::wstring& text, bool atEnd);

  TMemo& fMemo;
  HWND fControl;
  // Lines shown; an empty control and a control of one empty line look
  // alike, so the count is kept here.
  int fLineCount = 0;
};

class TWin32LabelView : public TLabelView {
 public:
  // How a measured label follows its caption.
  enum class TSizing {
    // The control takes the caption's size.
    Caption,
    // The control keeps the place it was given as its least size, and is
    // wider or taller for a caption that needs it: the caption is never cut.
    AtLeastItsPlace,
  };

  // `Measure` gives a caption's size in the label's font; with it the label
  // is sized as `Sizing` says, without it the control keeps its own size.
  TWin32LabelView(TLabel& label, HWND control,
                  std::function<SIZE(const std::string&)> Measure = nullptr,
                  TSizing Sizing = TSizing::Caption);
  ~TWin32LabelView() override;
  TWin32LabelView(const TWin32LabelView&) = delete;
  TWin32LabelView& operator=(const TWin32LabelView&) = delete;
  void CaptionChanged(const std::string& caption) override;
  HWND Control() const { return fControl; }

  // Run when the control grew wider or taller than it was: its window makes
  // room for it.
  std::function<void()> OnGrown;

 private:
  TLabel& fLabel;
  HWND fControl;
  std::function<SIZE(const std::string&)> fMeasure;
  TSizing fSizing;
  // The size the control was given (AtLeastItsPlace).
  SIZE fPlace{0, 0};
};

class TWin32ButtonView : public TButtonView {
 public:
  TWin32ButtonView(TButton& button, HWND control);
  ~TWin32ButtonView() override;
  TWin32ButtonView(const TWin32ButtonView&) = delete;
  TWin32ButtonView& operator=(const TWin32ButtonView&) = delete;
  void CaptionChanged(const std::string& caption) override;
  void EnabledChanged(bool enabled) override;
  HWND Control() const { return fControl; }

  // The operator's click: asks Confirm, then runs the model's click.
  void Clicked();
  // Asked on each click before the model's click runs; the click is
  // dropped on false. Empty: every click goes through.
  std::function<bool()> Confirm;

 private:
  TButton& fButton;
  HWND fControl;
};

class TWin32ProgressBarView : public TProgressBarView {
 public:
  TWin32ProgressBarView(TProgressBar& bar, HWND control);
  ~TWin32ProgressBarView() override;
  TWin32ProgressBarView(const TWin32ProgressBarView&) = delete;
  TWin32ProgressBarView& operator=(const TWin32ProgressBarView&) = delete;
  void MaxChanged(int max) override;
  void PositionChanged(int position) override;
  void RepaintNow() override;
  HWND Control() const { return fControl; }

 private:
  TProgressBar& fBar;
  HWND fControl;
};

}  // namespace vorelan
