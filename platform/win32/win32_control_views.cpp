/*
 * Carries changes of the memo, label, button and progress bar models over to Win32 controls. Each
 * view's constructor puts the model's present state on the control and then attaches with SetView,
 * after which changes arrive as calls from the model. Labels and buttons pass them on at once. The
 * progress bar and the memo's added and removed lines go through ShowSoon, which shows them now or
 * arms a TWin32ControlTimer, as TViewPace says. A large memo backlog is spread over several turns
 * of the loop with drawing switched off.
 */
#include "platform/win32/win32_control_views.h"

#include <commctrl.h>

#include <algorithm>
#include <utility>

#include "platform/os/windows/system_text.h"

namespace vorelan {

namespace {

// Returns only once the control has handled the message, so callers may pass pointers to local
// text and variables.
LRESULT Send(HWND control, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return SendMessageW(control, message, wParam, lParam);
}

// One memo line as an edit control can show it: a line break or a NUL inside
// it would split it or cut it short, and the control's lines would no longer
// match the memo's, so each becomes a space.
std::wstring DisplayLine(const std::string& line) {
  std::wstring wide = windows::Wide(line);
  for (wchar_t& c : wide) {
    // One character for one: "a\r\nb" becomes "a", two spaces and "b".
    if (c == L'\r' || c == L'\n' || c == L'\0') c = L' ';
  }
  return wide;
}

// The outer size, borders included, which is also what SetWindowPos takes.
SIZE ControlSize(HWND control) {
  RECT box{};
  GetWindowRect(control, &box);
  return {box.right - box.left, box.bottom - box.top};
}

int LineHeight(HWND control) {
  HDC dc = GetDC(control);
  const auto font = reinterpret_cast<HFONT>(Send(control, WM_GETFONT));
  // A fresh device context holds the system font, so the control's own is selected for measuring
  // and the old one put back before the release.
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  if (old) SelectObject(dc, old);
  ReleaseDC(control, dc);
  // At least 1, because ShowsLastLine divides by it.
  return std::max(1, static_cast<int>(metrics.tmHeight));
}

// Whether the last line is in sight (or there is nothing to scroll).
bool ShowsLastLine(HWND control) {
  RECT client{};
  GetClientRect(control, &client);
  const int visible =
      std::max(1, static_cast<int>(client.bottom - client.top) / LineHeight(control));
  const auto first = static_cast<int>(Send(control, EM_GETFIRSTVISIBLELINE));
  const auto count = static_cast<int>(Send(control, EM_GETLINECOUNT));
  return first + visible >= count;
}

// The timer and the subclass a TWin32ControlTimer puts on its control:
// numbers of its own, apart from those the controls use themselves.
constexpr UINT_PTR kShowTimerId = 0x56524C4E;
constexpr UINT_PTR kShowSubclassId = 0x56524C4E;

}  // namespace

// --- timer of a control ----------------------------------------------------

TWin32ControlTimer::TWin32ControlTimer(HWND AControl, std::function<void()> AOnTime)
    : fControl(AControl), fOnTime(std::move(AOnTime)) {
  // The control keeps this object's address and hands it to Subclass with each message, so the
  // object must stay where it is until the destructor removes the subclass.
  SetWindowSubclass(fControl, &TWin32ControlTimer::Subclass, kShowSubclassId,
                    reinterpret_cast<DWORD_PTR>(this));
}

TWin32ControlTimer::~TWin32ControlTimer() {
  Cancel();
  RemoveWindowSubclass(fControl, &TWin32ControlTimer::Subclass, kShowSubclassId);
}

void TWin32ControlTimer::Arm(long long AMs) {
  if (fArmed) return;
  fArmed = true;
  // A delay of 0 or less becomes 1, so a negative one never turns into a huge unsigned value.
  SetTimer(fControl, kShowTimerId, static_cast<UINT>(std::max(1LL, AMs)), nullptr);
}

void TWin32ControlTimer::Cancel() {
  if (!fArmed) return;
  fArmed = false;
  KillTimer(fControl, kShowTimerId);
}

LRESULT CALLBACK TWin32ControlTimer::Subclass(HWND Window, UINT Message, WPARAM W, LPARAM L,
                                              UINT_PTR, DWORD_PTR Self) {
  if (Message == WM_TIMER && W == kShowTimerId) {
    // A WM_TIMER already queued when the timer was cancelled finds it
    // disarmed.
    auto* timer = reinterpret_cast<TWin32ControlTimer*>(Self);
    if (timer->fArmed) {
      // SetTimer repeats until killed, so this makes it fire once. It comes before the callback
      // because ShowTurn may arm the timer again for the rest of a backlog.
      timer->Cancel();
      if (timer->fOnTime) timer->fOnTime();
    }
    return 0;
  }
  return DefSubclassProc(Window, Message, W, L);
}

// --- memo ------------------------------------------------------------------

TWin32MemoView::TWin32MemoView(TMemo& memo, HWND control, long long APaceMs)
    : fMemo(memo), fControl(control), fPace(APaceMs), fShowTimer(control, [this] { ShowTurn(); }) {
  // The backlog starts with no lines shown, so the control must start empty too.
  Send(fControl, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
  // The lines the model holds already, shown at once.
  for (int i = 0; i < fMemo.Count(); ++i) fBacklog.Added(fMemo.Line(i));
  ShowPending();
  fMemo.SetView(this);
}

TWin32MemoView::~TWin32MemoView() { fMemo.SetView(nullptr); }

// Callers work out atEnd before the edit, since afterwards the old end may no longer be in sight.
void TWin32MemoView::Replace(int from, int to, const std::wstring& text, bool atEnd) {
  DWORD selStart = 0, selEnd = 0;
  Send(fControl, EM_GETSEL, reinterpret_cast<WPARAM>(&selStart), reinterpret_cast<LPARAM>(&selEnd));
  const auto firstVisible = static_cast<int>(Send(fControl, EM_GETFIRSTVISIBLELINE));
  const int firstLinesBefore = static_cast<int>(Send(fControl, EM_GETLINECOUNT));
  const int horizontal = GetScrollPos(fControl, SB_HORZ);

  // Changed out of sight, then shown once: no flicker of the text scrolling
  // to the change and back.
  Send(fControl, WM_SETREDRAW, FALSE);
  Send(fControl, EM_SETSEL, static_cast<WPARAM>(from), static_cast<LPARAM>(to));
  Send(fControl, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));

  // The operator's selection follows the text it was on.
  const int delta = static_cast<int>(text.size()) - (to - from);
  // With characters 0 to 10 removed, delta is -10: a position of 15 moves to 5, and one of 4,
  // inside the removed text, falls back to 0. With text appended, positions before the end stay
  // and one at the end moves on with it.
  const auto follow = [&](DWORD position) {
    const auto p = static_cast<int>(position);
    return p >= to ? p + delta : std::min(p, from);
  };
  Send(fControl, EM_SETSEL, static_cast<WPARAM>(follow(selStart)),
       static_cast<LPARAM>(follow(selEnd)));

  const auto linesNow = static_cast<int>(Send(fControl, EM_GETLINECOUNT));
  const auto firstNow = static_cast<int>(Send(fControl, EM_GETFIRSTVISIBLELINE));
  // Lines removed or added before the view move it; a view at the end stays
  // at the end.
  int wanted = firstVisible;
  if (atEnd)
    wanted = linesNow;
  else if (from == 0 && linesNow < firstLinesBefore)
    wanted = std::max(0, firstVisible - (firstLinesBefore - linesNow));
  Send(fControl, EM_LINESCROLL, 0, static_cast<LPARAM>(wanted - firstNow));
  // The edit may have scrolled sideways to the caret, so the horizontal place is put back.
  if (GetScrollPos(fControl, SB_HORZ) != horizontal)
    Send(fControl, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, horizontal), 0);

  // During a catch-up drawing stays off between edits; InSight(true) turns it on and repaints once
  // at the end.
  if (fOutOfSight) return;
  Send(fControl, WM_SETREDRAW, TRUE);
  RedrawWindow(fControl, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE);
}

void TWin32MemoView::InSight(bool AInSight) {
  if (fOutOfSight == !AInSight) return;
  fOutOfSight = !AInSight;
  Send(fControl, WM_SETREDRAW, AInSight ? TRUE : FALSE);
  if (AInSight) RedrawWindow(fControl, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE);
}

void TWin32MemoView::LineAdded(const std::string& line) {
  fBacklog.Added(line);
  ShowSoon();
}

void TWin32MemoView::LineChanged(int index, const std::string& line) {
  // A negative result means that no line on the control has to change. A line already shown is
  // changed at once, without waiting for the pace.
  const int shown = fBacklog.Changed(index, line);
  if (shown < 0) return;
  const auto start = static_cast<int>(Send(fControl, EM_LINEINDEX, static_cast<WPARAM>(shown)));
  if (start < 0) return;
  // EM_LINELENGTH takes a character position, not a line number. The length leaves out the line
  // break, so the replacement keeps the lines apart.
  const auto length = static_cast<int>(Send(fControl, EM_LINELENGTH, static_cast<WPARAM>(start)));
  Replace(start, start + length, DisplayLine(ShownMemoLine(line)), ShowsLastLine(fControl));
}

void TWin32MemoView::FirstLineRemoved() {
  fBacklog.FirstRemoved();
  ShowSoon();
}

void TWin32MemoView::Cleared() {
  fShowTimer.Cancel();
  Send(fControl, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
  fBacklog.Reset();
  // A catch-up may have been under way, and with its timer cancelled nothing else would turn
  // drawing back on.
  InSight(true);
}

void TWin32MemoView::RepaintNow() {
  const long long now = ViewClockMs();
  if (fPace.WaitMs(now) > 0) return;
  ShowTurn();
  UpdateWindow(fControl);
  // Counted even when nothing was pending, so that a run of calls repaints no more often than the
  // pace allows.
  fPace.Shown(now);
}

void TWin32MemoView::ShowSoon() {
  // The turn already due will show this change as well.
  if (fShowTimer.Armed()) return;
  const long long wait = fPace.WaitMs(ViewClockMs());
  if (wait == 0) {
    ShowTurn();
  } else {
    fShowTimer.Arm(wait);
  }
}

void TWin32MemoView::ShowPending() {
  // Everything is shown below, in batches without a line limit, so no later turn is needed.
  fShowTimer.Cancel();
  while (fBacklog.Pending()) ShowSome(static_cast<size_t>(-1));
  InSight(true);
}

void TWin32MemoView::ShowTurn() {
  const long long start = ViewClockMs();
  const size_t lines = ShowSome(fLinesATurn.Lines());
  // The time this turn took is reported with its line count, and Lines() is asked afresh for the
  // next turn.
  fLinesATurn.Took(lines, ViewClockMs() - start);
  if (fBacklog.Pending()) {
    // The rest at the loop's next turns, out of sight until it is all there:
    // the control is repainted once.
    InSight(false);
    fShowTimer.Arm(0);
  } else {
    InSight(true);
  }
}

size_t TWin32MemoView::ShowSome(size_t AMostLines) {
  if (!fBacklog.Pending()) return 0;
  fPace.Shown(ViewClockMs());
  // Read before Take, since the steps below count from what the control held before this batch.
  int shown = fBacklog.Shown();
  const TMemoBacklog::TBatch batch = fBacklog.Take(AMostLines);
  if (batch.RemoveFirst >= shown) {
    Send(fControl, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
    shown = 0;
  } else if (batch.RemoveFirst > 0) {
    // The first lines and the line break after the last of them.
    const auto end =
        static_cast<int>(Send(fControl, EM_LINEINDEX, static_cast<WPARAM>(batch.RemoveFirst)));
    Replace(0, end, L"", ShowsLastLine(fControl));
    shown -= batch.RemoveFirst;
  }
  if (batch.Lines.empty()) return 0;
  // All the new lines in one edit: the control lays its text out once.
  std::wstring text;
  for (size_t i = 0; i < batch.Lines.size(); ++i) {
    // A break goes before each line except the control's first: "a" and "b" give "a\r\nb" on an
    // empty control and "\r\na\r\nb" after other lines. The count decides, as a single empty line
    // has no text to tell by.
    if (shown > 0 || i > 0) text += L"\r\n";
    text += DisplayLine(ShownMemoLine(batch.Lines[i]));
  }
  const int end = GetWindowTextLengthW(fControl);
  Replace(end, end, text, ShowsLastLine(fControl));
  return batch.Lines.size();
}

std::string TWin32MemoView::ShownText() const {
  const int length = GetWindowTextLengthW(fControl);
  // One more for the closing NUL, which GetWindowTextW counts in its limit but not in its result.
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const int got = GetWindowTextW(fControl, text.data(), length + 1);
  text.resize(static_cast<size_t>(std::max(0, got)));
  return windows::Utf8(text);
}

// --- label -----------------------------------------------------------------

TWin32LabelView::TWin32LabelView(TLabel& label, HWND control,
                                 std::function<SIZE(const std::string&)> Measure, TSizing Sizing)
    : fLabel(label),
      fControl(control),
      fMeasure(std::move(Measure)),
      fSizing(Sizing),
      fPlace(ControlSize(control)) {
  // The given size is already kept in fPlace, so this first sizing cannot alter it. OnGrown is
  // still empty here and does not run for it.
  CaptionChanged(fLabel.Caption());
  fLabel.SetView(this);
}

TWin32LabelView::~TWin32LabelView() { fLabel.SetView(nullptr); }

void TWin32LabelView::CaptionChanged(const std::string& caption) {
  SetWindowTextW(fControl, windows::Wide(caption).c_str());
  if (!fMeasure) return;
  SIZE size = fMeasure(caption);
  // A place of 100 by 20 and a caption of 140 by 16 give 140 by 20; a short caption later brings
  // back 100 by 20.
  if (fSizing == TSizing::AtLeastItsPlace) {
    size.cx = std::max(size.cx, fPlace.cx);
    size.cy = std::max(size.cy, fPlace.cy);
  }
  const SIZE before = ControlSize(fControl);
  if (size.cx == before.cx && size.cy == before.cy) return;
  SetWindowPos(fControl, nullptr, 0, 0, size.cx, size.cy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  if ((size.cx > before.cx || size.cy > before.cy) && OnGrown) OnGrown();
}

// --- button ----------------------------------------------------------------

TWin32ButtonView::TWin32ButtonView(TButton& button, HWND control)
    : fButton(button), fControl(control) {
  CaptionChanged(fButton.Caption());
  EnabledChanged(fButton.Enabled());
  fButton.SetView(this);
}

TWin32ButtonView::~TWin32ButtonView() { fButton.SetView(nullptr); }

void TWin32ButtonView::CaptionChanged(const std::string& caption) {
  SetWindowTextW(fControl, windows::Wide(caption).c_str());
}

void TWin32ButtonView::EnabledChanged(bool enabled) { EnableWindow(fControl, enabled); }

void TWin32ButtonView::Clicked() {
  if (!Confirm || Confirm()) fButton.Click();
}

// --- progress bar ----------------------------------------------------------

TWin32ProgressBarView::TWin32ProgressBarView(TProgressBar& bar, HWND control, long long APaceMs)
    : fBar(bar), fControl(control), fPace(APaceMs), fShowTimer(control, [this] { ShowPending(); }) {
  // Both shown values start at -1, so a model at 0 of 100 has its range and its position sent.
  ShowPending();
  fBar.SetView(this);
}

TWin32ProgressBarView::~TWin32ProgressBarView() { fBar.SetView(nullptr); }

// The value is ignored: ShowPending reads the model when it runs, so several changes end in one
// showing of the latest state.
void TWin32ProgressBarView::MaxChanged(int) { ShowSoon(); }

void TWin32ProgressBarView::PositionChanged(int) { ShowSoon(); }

void TWin32ProgressBarView::RepaintNow() {
  const long long now = ViewClockMs();
  if (fPace.WaitMs(now) > 0) return;
  ShowPending();
  UpdateWindow(fControl);
  fPace.Shown(now);
}

void TWin32ProgressBarView::ShowSoon() {
  // A position that went from 5 to 6 and back before a showing leaves nothing to do.
  if (fShowTimer.Armed() || !HasPending()) return;
  const long long wait = fPace.WaitMs(ViewClockMs());
  if (wait == 0) {
    ShowPending();
  } else {
    fShowTimer.Arm(wait);
  }
}

void TWin32ProgressBarView::ShowPending() {
  fShowTimer.Cancel();
  if (!HasPending()) return;
  fPace.Shown(ViewClockMs());
  // The range goes first because the bar holds a position to its range: with the maximum raised
  // from 100 to 500, a position of 300 sent earlier would stop at 100.
  if (fShownMax != fBar.Max()) {
    fShownMax = fBar.Max();
    Send(fControl, PBM_SETRANGE32, 0, static_cast<LPARAM>(fShownMax));
  }
  if (fShownPosition != fBar.Position()) {
    fShownPosition = fBar.Position();
    Send(fControl, PBM_SETPOS, static_cast<WPARAM>(fShownPosition));
  }
}

}  // namespace vorelan
