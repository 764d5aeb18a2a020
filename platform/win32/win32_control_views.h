// Views that mirror the plain control models on Win32 controls. Each view
// binds one model to one control (owned by its window) and detaches from the
// model when destroyed. A button's clicks come from its window
// (TWin32Window::AddButton) to Clicked().
//
// The memo and the progress bar follow their models at a pace
// (platform/view_pace.h): the first change after a quiet spell shows at
// once, the ones that follow within the pace show together when it has
// passed (a timer on the control itself), and RepaintNow repaints only when
// the pace allows.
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
#include "platform/memo_backlog.h"
#include "platform/progress_bar.h"
#include "platform/view_pace.h"

namespace vorelan {

// Runs OnTime once on the loop, a delay after Arm, through a timer of the
// control's own (the control is subclassed while the object lives): what a
// view shows later, without a window of its own.
class TWin32ControlTimer {
 public:
  TWin32ControlTimer(HWND AControl, std::function<void()> AOnTime);
  ~TWin32ControlTimer();
  TWin32ControlTimer(const TWin32ControlTimer&) = delete;
  TWin32ControlTimer& operator=(const TWin32ControlTimer&) = delete;

  // Once, after AMs milliseconds (an armed timer keeps its time).
  void Arm(long long AMs);
  void Cancel();
  bool Armed() const { return fArmed; }

 private:
  static LRESULT CALLBACK Subclass(HWND Window, UINT Message, WPARAM W, LPARAM L, UINT_PTR Id,
                                   DWORD_PTR Self);
  HWND fControl;
  std::function<void()> fOnTime;
  bool fArmed = false;
};

// A memo in a read-only multi-line edit control, one control line per memo
// line (a very long line cut, see ShownMemoLine). The newest line stays in
// sight unless the operator scrolled back.
class TWin32MemoView : public TMemoView {
 public:
  // APaceMs: the least time between two showings (0: each change at once).
  TWin32MemoView(TMemo& memo, HWND control, long long APaceMs = CONST_VIEW_PACE_MS);
  ~TWin32MemoView() override;
  TWin32MemoView(const TWin32MemoView&) = delete;
  TWin32MemoView& operator=(const TWin32MemoView&) = delete;

  void LineAdded(const std::string& line) override;
  void LineChanged(int index, const std::string& line) override;
  void FirstLineRemoved() override;
  void Cleared() override;
  void RepaintNow() override;

  // Shows now what the pace still holds back (the control then holds every
  // line of the model).
  void ShowPending();
  bool HasPending() const { return fBacklog.Pending(); }
  // Whether the control draws itself: not while it catches up with a
  // backlog over several turns.
  bool Drawing() const { return !fOutOfSight; }

  HWND Control() const { return fControl; }
  // The control's whole text, lines separated by CR LF: what the operator sees.
  std::string ShownText() const;

 private:
  // Replaces the characters from..to of the control with text, keeping the
  // operator's selection and, unless they were at the end, their place.
  void Replace(int from, int to, const std::wstring& text, bool atEnd);
  // Shows the pending changes now when the pace allows, or once it does.
  void ShowSoon();
  // Shows what one turn of the loop may show, and the rest at the next
  // turns.
  void ShowTurn();
  // Shows the removals and at most AMostLines of the lines added; how many
  // lines it added.
  size_t ShowSome(size_t AMostLines);
  // Whether the control draws itself: not while it catches up with a
  // backlog over several turns.
  void InSight(bool AInSight);

  TMemo& fMemo;
  HWND fControl;
  bool fOutOfSight = false;
  // What the control does not show yet, and how many lines it shows (an
  // empty control and a control of one empty line look alike).
  TMemoBacklog fBacklog;
  TLinesATurn fLinesATurn;
  TViewPace fPace;
  TWin32ControlTimer fShowTimer;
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

// A progress bar from the common controls, which follows the model's
// maximum and position at the pace: a bar moved at every article of a run
// shows the count reached a few times a second.
class TWin32ProgressBarView : public TProgressBarView {
 public:
  // APaceMs: the least time between two showings (0: each change at once).
  TWin32ProgressBarView(TProgressBar& bar, HWND control, long long APaceMs = CONST_VIEW_PACE_MS);
  ~TWin32ProgressBarView() override;
  TWin32ProgressBarView(const TWin32ProgressBarView&) = delete;
  TWin32ProgressBarView& operator=(const TWin32ProgressBarView&) = delete;
  void MaxChanged(int max) override;
  void PositionChanged(int position) override;
  void RepaintNow() override;

  // Shows now the model's maximum and position.
  void ShowPending();
  bool HasPending() const { return fShownMax != fBar.Max() || fShownPosition != fBar.Position(); }

  HWND Control() const { return fControl; }

 private:
  void ShowSoon();

  TProgressBar& fBar;
  HWND fControl;
  int fShownMax = -1;
  int fShownPosition = -1;
  TViewPace fPace;
  TWin32ControlTimer fShowTimer;
};

}  // namespace vorelan
