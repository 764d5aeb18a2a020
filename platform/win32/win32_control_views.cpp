#include "platform/win32/win32_control_views.h"

#include <commctrl.h>

#include <algorithm>
#include <utility>

#include "platform/os/windows/system_text.h"

namespace vorelan {

namespace {

LRESULT Send(HWND control, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return SendMessageW(control, message, wParam, lParam);
}

// One memo line as an edit control can show it: a line break or a NUL inside
// it would split it or cut it short, and the control's lines would no longer
// match the memo's, so each becomes a space.
std::wstring DisplayLine(const std::string& line) {
  std::wstring wide = windows::Wide(line);
  for (wchar_t& c : wide) {
    if (c == L'\r' || c == L'\n' || c == L'\0') c = L' ';
  }
  return wide;
}

SIZE ControlSize(HWND control) {
  RECT box{};
  GetWindowRect(control, &box);
  return {box.right - box.left, box.bottom - box.top};
}

int LineHeight(HWND control) {
  HDC dc = GetDC(control);
  const auto font = reinterpret_cast<HFONT>(Send(control, WM_GETFONT));
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  if (old) SelectObject(dc, old);
  ReleaseDC(control, dc);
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

}  // namespace

// --- memo ------------------------------------------------------------------

TWin32MemoView::TWin32MemoView(TMemo& memo, HWND control) : fMemo(memo), fControl(control) {
  Send(fControl, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
  for (int i = 0; i < fMemo.Count(); ++i) LineAdded(fMemo.Line(i));
  fMemo.SetView(this);
}

TWin32MemoView::~TWin32MemoView() { fMemo.SetView(nullptr); }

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
  if (GetScrollPos(fControl, SB_HORZ) != horizontal)
    Send(fControl, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, horizontal), 0);

  Send(fControl, WM_SETREDRAW, TRUE);
  RedrawWindow(fControl, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE);
}

void TWin32MemoView::LineAdded(const std::string& line) {
  std::wstring text = fLineCount > 0 ? L"\r\n" : L"";
  text += DisplayLine(line);
  const int end = GetWindowTextLengthW(fControl);
  Replace(end, end, text, ShowsLastLine(fControl));
  ++fLineCount;
}

void TWin32MemoView::LineChanged(int index, const std::string& line) {
  if (index < 0 || index >= fLineCount) return;
  const auto start = static_cast<int>(Send(fControl, EM_LINEINDEX, static_cast<WPARAM>(index)));
  if (start < 0) return;
  const auto length = static_cast<int>(Send(fControl, EM_LINELENGTH, static_cast<WPARAM>(start)));
  Replace(start, start + length, DisplayLine(line), ShowsLastLine(fControl));
}

void TWin32MemoView::FirstLineRemoved() {
  if (fLineCount == 0) return;
  // The first line and the line break after it; the last line alone.
  const int end = fLineCount > 1 ? static_cast<int>(Send(fControl, EM_LINEINDEX, 1))
                                 : GetWindowTextLengthW(fControl);
  Replace(0, end, L"", ShowsLastLine(fControl));
  --fLineCount;
}

void TWin32MemoView::Cleared() {
  Send(fControl, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
  fLineCount = 0;
}

void TWin32MemoView::RepaintNow() { UpdateWindow(fControl); }

std::string TWin32MemoView::ShownText() const {
  const int length = GetWindowTextLengthW(fControl);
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
  CaptionChanged(fLabel.Caption());
  fLabel.SetView(this);
}

TWin32LabelView::~TWin32LabelView() { fLabel.SetView(nullptr); }

void TWin32LabelView::CaptionChanged(const std::string& caption) {
  SetWindowTextW(fControl, windows::Wide(caption).c_str());
  if (!fMeasure) return;
  SIZE size = fMeasure(caption);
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

TWin32ProgressBarView::TWin32ProgressBarView(TProgressBar& bar, HWND control)
    : fBar(bar), fControl(control) {
  MaxChanged(fBar.Max());
  PositionChanged(fBar.Position());
  fBar.SetView(this);
}

TWin32ProgressBarView::~TWin32ProgressBarView() { fBar.SetView(nullptr); }

void TWin32ProgressBarView::MaxChanged(int max) {
  Send(fControl, PBM_SETRANGE32, 0, static_cast<LPARAM>(max));
}

void TWin32ProgressBarView::PositionChanged(int position) {
  Send(fControl, PBM_SETPOS, static_cast<WPARAM>(position));
}

void TWin32ProgressBarView::RepaintNow() { UpdateWindow(fControl); }

}  // namespace vorelan
