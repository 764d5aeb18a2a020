// The Win32 views against their models, on real Windows controls (under Wine
// on a virtual display: tests/windows/on_virtual_display.sh): what the
// controls show, where the two windows put them, where the windows land on
// screens of each size, the status line read whole, and how the error box
// counts.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/views/articles_form_controls.h"
#include "app/views/trace_form.h"
#include "app/win32/windows/server_windows.h"
#include "platform/os/windows/system_text.h"
#include "platform/win32/win32_error_box.h"
#include "platform/win32/win32_window.h"
#include "platform/window_place.h"

#include "tests/support/status_line_captions.h"
#include "tests/support/window_place_cases.h"

namespace vorelan {
namespace {

// A plain window to hold the controls under test.
class TTestWindow : public TWin32Window {
 public:
  // The 400 by 300 size is larger than any control the tests add, the biggest being a memo or bar
  // 200 wide.
  TTestWindow() { Create("views under test", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300); }
};

// The memo's lines as an edit control shows them: joined by CR LF.
std::string Joined(const TMemo& memo) {
  std::string text;
  // The break goes before every line but the first, so the text has no trailing CR LF and a memo
  // without lines gives "".
  for (int i = 0; i < memo.Count(); ++i) text += (i ? "\r\n" : "") + memo.Line(i);
  return text;
}

// SendMessageW returns only once the control's window procedure has handled the message, so a test
// can check the effect on its next line without running a message loop.
LRESULT Send(HWND control, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return SendMessageW(control, message, wParam, lParam);
}

// The index counts from 0 at the top of the text, so it drops by one when a line above the visible
// part is removed.
int FirstVisibleLine(HWND memo) { return static_cast<int>(Send(memo, EM_GETFIRSTVISIBLELINE)); }

struct TMemoCase {
  const char* name;
  // Runs after the view is attached, so the control can learn of these changes only by following
  // the model.
  std::function<void(TMemo&)> change;
  std::string shown;  // what the control then holds
};

TEST(Win32MemoView, ShowsExactlyTheModelsLines) {
  const auto three = [](TMemo& m) {
    m.Add("a");
    m.Add("b");
    m.Add("c");
  };
  const std::vector<TMemoCase> cases = {
      {"added lines", three, "a\r\nb\r\nc"},
      {"first removed", [&](TMemo& m) { three(m), m.DeleteFirst(); }, "b\r\nc"},
      {"only line removed",
       [](TMemo& m) {
         m.Add("x");
         m.DeleteFirst();
         m.Add("y");
       },
       "y"},
      {"removed from empty", [](TMemo& m) { m.DeleteFirst(), m.Add("y"); }, "y"},
      {"middle changed", [&](TMemo& m) { three(m), m.SetLine(1, "bee"); }, "a\r\nbee\r\nc"},
      {"last changed to empty", [&](TMemo& m) { three(m), m.SetLine(2, ""); }, "a\r\nb\r\n"},
      {"cleared then added", [&](TMemo& m) { three(m), m.Clear(), m.Add("z"); }, "z"},
      {"empty lines kept",
       [](TMemo& m) {
         m.Add("");
         m.Add("");
         m.Add("x");
         m.DeleteFirst();
       },
       "\r\nx"},
      {"line breaks inside a line become spaces",
       [](TMemo& m) {
         m.Add("GETARTICLE;1\r\n2\n3");
         m.Add("next");
         m.DeleteFirst();
       },
       "next"},
      {"accents", [](TMemo& m) { m.Add("comprimés 2,18 €"); }, "comprimés 2,18 €"},
  };
  // Each change shown as it comes, and every change of a case gathered and
  // shown at once, as a burst is.
  for (const long long pace : {0LL, CONST_VIEW_PACE_MS}) {
    for (const auto& c : cases) {
      TTestWindow window;
      TMemo memo;
      TWin32MemoView view(memo, window.AddMemo(0, 0, 200, 100), pace);
      c.change(memo);
      view.ShowPending();
      EXPECT_EQ(view.ShownText(), c.shown) << c.name << ", pace " << pace;
    }
  }
}

// What a burst leaves waiting is shown with the pace, and comes out as the model reads after the
// changes made while it waited: a line already shown changed in place, a waiting one replaced, the
// oldest lines removed from what is shown first.
TEST(Win32MemoView, ABurstIsShownAtThePace) {
  TTestWindow window;
  TMemo memo;
  TWin32MemoView view(memo, window.AddMemo(0, 0, 200, 100));
  memo.Add("first");
  EXPECT_EQ(view.ShownText(), "first") << "the first change after a quiet spell shows at once";
  // More than a turn of the loop shows: the control catches up over several.
  for (int i = 0; i < 10000; ++i) memo.Add("line " + std::to_string(i));
  memo.SetLine(0, "FIRST");
  memo.SetLine(3, "LINE 2");
  EXPECT_TRUE(view.HasPending());
  EXPECT_EQ(view.ShownText(), "FIRST") << "the burst waits for the pace";
  view.RepaintNow();
  EXPECT_EQ(view.ShownText(), "FIRST") << "a repaint within the pace shows nothing more";

  // The pace's timer shows the rest, with the messages of the loop.
  const DWORD deadline = GetTickCount() + 5000;
  MSG message;
  while (view.HasPending() && GetTickCount() < deadline) {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    Sleep(5);
  }
  EXPECT_FALSE(view.HasPending());
  EXPECT_EQ(view.ShownText(), Joined(memo));

  for (int i = 0; i < 3; ++i) memo.DeleteFirst();
  memo.Add("newest");
  view.ShowPending();
  EXPECT_EQ(view.ShownText(), Joined(memo));
  EXPECT_EQ(memo.Line(0), "LINE 2");
}

// The "clear" button pressed while the view catches up with a burst over
// several turns: the memo is empty, and the control draws itself again.
TEST(Win32MemoView, AMemoClearedWhileItsViewCatchesUpIsShownEmpty) {
  TTestWindow window;
  TMemo memo;
  TWin32MemoView view(memo, window.AddMemo(0, 0, 200, 100));
  const auto drawn = [&] { return view.Drawing(); };
  ASSERT_TRUE(drawn());
  memo.Add("first");
  for (int i = 0; i < 20000; ++i) memo.Add("line " + std::to_string(i));
  const DWORD deadline = GetTickCount() + 5000;
  MSG message;
  while (drawn() && GetTickCount() < deadline) {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    Sleep(5);
  }
  ASSERT_FALSE(drawn()) << "the view catches up over several turns, out of sight";
  memo.Clear();
  EXPECT_TRUE(drawn());
  EXPECT_FALSE(view.HasPending());
  EXPECT_EQ(view.ShownText(), "");
  memo.Add("after");
  view.ShowPending();
  EXPECT_EQ(view.ShownText(), "after");
}

// A line of a million characters would hold the window while it is laid
// out: it is shown cut, marked, never inside a character.
TEST(Win32MemoView, AVeryLongLineIsShownCut) {
  TTestWindow window;
  TMemo memo;
  TWin32MemoView view(memo, window.AddMemo(0, 0, 200, 100));
  const std::string longLine = std::string(CONST_MEMO_SHOWN_LINE_BYTES - 1, 'x') + "é" + "tail";
  memo.Add("short");
  memo.Add(longLine);
  view.ShowPending();
  EXPECT_EQ(view.ShownText(),
            "short\r\n" + std::string(CONST_MEMO_SHOWN_LINE_BYTES - 1, 'x') + " …");
  EXPECT_EQ(memo.Line(1), longLine) << "the memo keeps the whole line";
}

TEST(Win32MemoView, ABreakInsideALineKeepsTheLinesAligned) {
  TTestWindow window;
  TMemo memo;
  TWin32MemoView view(memo, window.AddMemo(0, 0, 200, 100));
  memo.Add("one\r\ntwo");
  memo.Add("three");
  memo.SetLine(1, "THREE");
  view.ShowPending();
  EXPECT_EQ(view.ShownText(), "one  two\r\nTHREE");
}

TEST(Win32MemoView, ShowsTheLinesAModelAlreadyHas) {
  TTestWindow window;
  TMemo memo;
  memo.Add("before");
  memo.Add("the view");
  // The view is built after the lines were added, so no change will announce them: it has to copy
  // the existing lines when it is constructed.
  TWin32MemoView view(memo, window.AddMemo(0, 0, 200, 100));
  EXPECT_EQ(view.ShownText(), Joined(memo));
}

TEST(Win32MemoView, FollowsTheNewestLineUnlessTheOperatorScrolledBack) {
  TTestWindow window;
  TMemo memo;
  TWin32MemoView view(memo, window.AddMemo(0, 0, 200, 100));
  for (int i = 0; i < 200; ++i) memo.Add("line " + std::to_string(i));
  view.ShowPending();
  const int atEnd = FirstVisibleLine(view.Control());
  EXPECT_GT(atEnd, 150) << "the newest lines are in sight";

  // The operator scrolls back to line 20: new lines do not move the view.
  Send(view.Control(), EM_LINESCROLL, 0, 20 - atEnd);
  ASSERT_EQ(FirstVisibleLine(view.Control()), 20);
  memo.Add("newest");
  view.ShowPending();
  EXPECT_EQ(FirstVisibleLine(view.Control()), 20);
  // The oldest line goes: the same text stays in sight, one line higher.
  memo.DeleteFirst();
  view.ShowPending();
  EXPECT_EQ(FirstVisibleLine(view.Control()), 19);
  EXPECT_EQ(view.ShownText(), Joined(memo));
}

TEST(Win32ButtonView, FollowsTheModelAndClicksOnlyWhenEnabledAndConfirmed) {
  TTestWindow window;
  TButton button("Stock");
  int clicks = 0;
  button.OnClick = [&] { ++clicks; };
  auto view = window.AddButtonView(button, 0, 0, 75, 25);
  wchar_t caption[32] = {};
  GetWindowTextW(view->Control(), caption, 32);
  EXPECT_EQ(windows::Utf8(caption), "Stock");

  Send(view->Control(), BM_CLICK);
  EXPECT_EQ(clicks, 1);
  bool confirm = false;
  view->Confirm = [&] { return confirm; };
  Send(view->Control(), BM_CLICK);
  EXPECT_EQ(clicks, 1) << "not confirmed";
  confirm = true;
  Send(view->Control(), BM_CLICK);
  EXPECT_EQ(clicks, 2);

  button.SetEnabled(false);
  EXPECT_FALSE(IsWindowEnabled(view->Control()));
  view->Clicked();
  EXPECT_EQ(clicks, 2) << "a disabled button ignores clicks";
  button.SetCaption("Stock !");
  GetWindowTextW(view->Control(), caption, 32);
  EXPECT_EQ(windows::Utf8(caption), "Stock !");
}

TEST(Win32LabelView, AnAutoSizedLabelTakesItsCaptionsSize) {
  TTestWindow window;
  TLabel label("Label1");
  // The label starts 1 by 1 and is given the window's own TextSize, the same measure the last
  // check compares with.
  TWin32LabelView view(label, window.AddLabel("", 0, 0, 1, 1),
                       [&](const std::string& c) { return window.TextSize(c); });
  RECT before{};
  GetWindowRect(view.Control(), &before);
  label.SetCaption("date du lancement : 15/12/2026 23:40:00");
  RECT after{};
  GetWindowRect(view.Control(), &after);
  // The new caption has 39 characters against the 6 of "Label1", so more than double the width is
  // expected whatever the font.
  EXPECT_GT(after.right - after.left, 2 * (before.right - before.left));
  EXPECT_EQ(after.right - after.left, window.TextSize(label.Caption()).cx);
}

TEST(Win32ProgressBarView, ShowsTheModelsRangeAndPosition) {
  TTestWindow window;
  TProgressBar bar;
  TWin32ProgressBarView view(bar, window.AddProgressBar(0, 0, 200, 20));
  bar.SetMax(250);
  bar.SetPosition(100);
  view.ShowPending();
  EXPECT_EQ(Send(view.Control(), PBM_GETRANGE, FALSE), 250);
  EXPECT_EQ(Send(view.Control(), PBM_GETPOS), 100);
  bar.SetPosition(999);
  view.ShowPending();
  EXPECT_EQ(Send(view.Control(), PBM_GETPOS), 250);
}

// A bar moved at every article shows the count reached at the pace, not
// each step.
TEST(Win32ProgressBarView, ABarMovedAtEveryStepShowsTheCountAtThePace) {
  TTestWindow window;
  TProgressBar bar;
  TWin32ProgressBarView view(bar, window.AddProgressBar(0, 0, 200, 20));
  bar.SetMax(10000);
  for (int i = 1; i <= 10000; ++i) bar.SetPosition(i);
  EXPECT_EQ(Send(view.Control(), PBM_GETPOS), 0) << "the steps wait for the pace";
  const DWORD deadline = GetTickCount() + 5000;
  MSG message;
  while (view.HasPending() && GetTickCount() < deadline) {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    Sleep(5);
  }
  EXPECT_EQ(Send(view.Control(), PBM_GETRANGE, FALSE), 10000);
  EXPECT_EQ(Send(view.Control(), PBM_GETPOS), 10000);
}

TEST(Win32ErrorBox, OneBoxCountsTheErrorsUntilAcknowledged) {
  TWin32ErrorBox box("vorelan-server");
  box.Show("first");
  EXPECT_TRUE(box.Visible());
  EXPECT_EQ(box.Text(), "first");
  box.Show("second");
  // The second error replaces the text of the first, and the count includes both.
  EXPECT_EQ(box.Pending(), 2);
  EXPECT_EQ(box.Text(),
            "second\n\n(2 erreurs depuis la dernière confirmation ; la trace les garde toutes)");
  // Closing the box is acknowledging it.
  Send(box.Handle(), WM_CLOSE);
  // Closing hides the box and sets the count back to 0, yet the same object can be shown again:
  // "third" then appears without the line that counts errors.
  EXPECT_FALSE(box.Visible());
  EXPECT_EQ(box.Pending(), 0);
  box.Show("third");
  EXPECT_EQ(box.Text(), "third");
}

RECT ClientRectOnScreen(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  // GetClientRect answers relative to the client area, so its corner is 0, 0. The null target
  // means the screen, and 2 is the number of points: a RECT is converted as its two corners.
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
  return client;
}

// A child's place in its window's client area.
RECT PlaceIn(HWND window, HWND child) {
  RECT box{};
  GetWindowRect(child, &box);
  // The opposite direction: GetWindowRect answers in screen coordinates, which become client
  // coordinates of the window, comparable with the places the tests expect wherever the window
  // stands.
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&box), 2);
  return box;
}

HWND ChildShowing(HWND window, const wchar_t* windowClass, const std::string& text) {
  return FindWindowExW(window, nullptr, windowClass, windows::Wide(text).c_str());
}

struct TPlace {
  const char* caption;
  int x, y, w, h;
};

RECT AsRect(const TScreenRect& Area) { return {Area.Left, Area.Top, Area.Right(), Area.Bottom()}; }

// The work areas of tests/support/window_place_cases.h.
const RECT kLargeScreen = AsRect(testing::kLargeScreen);

SIZE FrameSize(HWND window) {
  RECT frame{};
  GetWindowRect(window, &frame);
  return {frame.right - frame.left, frame.bottom - frame.top};
}

bool Inside(const RECT& frame, const RECT& area) {
  return frame.left >= area.left && frame.top >= area.top && frame.right <= area.right &&
         frame.bottom <= area.bottom;
}

TEST(Win32ServerWindows, PlaceTheControlsAsOnLinux) {
  TArticlesFormControls controls;
  TTrace_Form trace;
  bool closed = false;
  auto windows = ShowServerWindows(controls, trace, [&] { closed = true; });
  HWND main = windows->Main().Handle();
  // The layout's places, on a screen where both windows fit.
  windows->Main().PlaceOn(kLargeScreen);
  windows->Trace().PlaceOn(kLargeScreen);

  wchar_t caption[32] = {};
  GetWindowTextW(main, caption, 32);
  EXPECT_EQ(windows::Utf8(caption), "Vorelan");
  RECT frame{};
  GetWindowRect(main, &frame);
  EXPECT_EQ(frame.left, 69);
  EXPECT_EQ(frame.top, 194);
  const RECT client = ClientRectOnScreen(main);
  EXPECT_EQ(client.right - client.left, 846);
  EXPECT_EQ(client.bottom - client.top, 422);

  const std::vector<TPlace> buttons = {{"Load From DB", 0, 376, 122, 25},
                                       {"clear", 128, 376, 75, 25},
                                       {"Check Base ET CORRIGE", 208, 376, 192, 25},
                                       {"Listing Articles", 408, 376, 112, 25},
                                       {"Stock", 528, 376, 75, 25},
                                       {"Button1", 628, 373, 75, 25}};
  for (const auto& b : buttons) {
    HWND button = ChildShowing(main, L"Button", b.caption);
    ASSERT_NE(button, nullptr) << b.caption;
    const RECT place = PlaceIn(main, button);
    EXPECT_EQ(place.left, b.x) << b.caption;
    EXPECT_EQ(place.top, b.y) << b.caption;
    EXPECT_EQ(place.right - place.left, b.w) << b.caption;
    EXPECT_EQ(place.bottom - place.top, b.h) << b.caption;
  }
  EXPECT_FALSE(IsWindowEnabled(ChildShowing(main, L"Button", "Load From DB")));
  const RECT log = PlaceIn(main, windows->Main().ArticlesMemo().Control());
  EXPECT_EQ(log.left, 8);
  EXPECT_EQ(log.top, 8);
  EXPECT_EQ(log.right - log.left, 744);
  EXPECT_EQ(log.bottom - log.top, 328);
  const RECT listing = PlaceIn(main, windows->Main().Memo1().Control());
  EXPECT_EQ(listing.left, 769);
  EXPECT_EQ(listing.top, 32);
  EXPECT_EQ(listing.right - listing.left, 73);
  EXPECT_EQ(listing.bottom - listing.top, 232);
  const RECT label = PlaceIn(main, windows->Main().Label1Control());
  EXPECT_EQ(label.left, 21);
  EXPECT_EQ(label.top, 407);

  HWND traceWindow = windows->Trace().Handle();
  GetWindowTextW(traceWindow, caption, 32);
  EXPECT_EQ(windows::Utf8(caption), "Trace");
  GetWindowRect(traceWindow, &frame);
  EXPECT_EQ(frame.left, 911);
  EXPECT_EQ(frame.top, 570);
  const RECT traceClient = ClientRectOnScreen(traceWindow);
  EXPECT_EQ(traceClient.right - traceClient.left, 363);
  EXPECT_EQ(traceClient.bottom - traceClient.top, 176);
  const RECT memo = PlaceIn(traceWindow, windows->Trace().TraceMemo().Control());
  EXPECT_EQ(memo.left, 6);
  EXPECT_EQ(memo.top, 24);
  EXPECT_EQ(memo.right - memo.left, 345);
  EXPECT_EQ(memo.bottom - memo.top, 142);
  const RECT clear = PlaceIn(traceWindow, ChildShowing(traceWindow, L"Button", "clear"));
  EXPECT_EQ(clear.left, 214);
  EXPECT_EQ(clear.top, 5);
  EXPECT_EQ(clear.right - clear.left, 56);
  EXPECT_EQ(clear.bottom - clear.top, 19);
  for (int i = 1; i <= 10; ++i) {
    const std::string name = "Label" + std::to_string(i);
    EXPECT_NE(ChildShowing(traceWindow, L"Static", name), nullptr) << name;
  }
  EXPECT_FALSE(closed);
}

TEST(Win32ServerWindows, AWindowPastTheWorkAreaIsMovedInsideItsSizeKept) {
  TArticlesFormControls controls;
  TTrace_Form trace;
  auto windows = ShowServerWindows(controls, trace, [] {});
  using enum testing::TLands;
  for (const testing::TPlacementCase& c : testing::PlacementCases()) {
    TWin32Window& window = c.Trace ? static_cast<TWin32Window&>(windows->Trace()) : windows->Main();
    const POINT place = c.Trace ? POINT{911, 570} : POINT{69, 194};
    const RECT workArea = AsRect(c.WorkArea);
    const SIZE size = FrameSize(window.Handle());
    window.PlaceOn(workArea);
    RECT frame{};
    GetWindowRect(window.Handle(), &frame);
    EXPECT_EQ(frame.left, c.Across == AtItsPlace ? place.x : workArea.right - size.cx) << c.Name;
    EXPECT_EQ(frame.top, c.Down == AtItsPlace ? place.y : workArea.bottom - size.cy) << c.Name;
    EXPECT_EQ(FrameSize(window.Handle()).cx, size.cx) << c.Name;
    EXPECT_EQ(FrameSize(window.Handle()).cy, size.cy) << c.Name;
    EXPECT_TRUE(Inside(frame, workArea)) << c.Name;
  }
}

// Made on this display, each window is placed inside its monitor's work area
// as PlaceInside says (tests/unit/platform/window_place_test.cpp).
TEST(Win32ServerWindows, AreMadeInsideTheirMonitorsWorkArea) {
  TArticlesFormControls controls;
  TTrace_Form trace;
  auto windows = ShowServerWindows(controls, trace, [] {});
  const RECT area = windows->Trace().WorkArea();
  const TScreenRect work{area.left, area.top, area.right - area.left, area.bottom - area.top};
  for (TWin32Window* window : {static_cast<TWin32Window*>(&windows->Main()),
                               static_cast<TWin32Window*>(&windows->Trace())}) {
    const bool isTrace = window == &windows->Trace();
    const SIZE size = FrameSize(window->Handle());
    const TScreenRect layout =
        isTrace ? TScreenRect{911, 570, size.cx, size.cy} : TScreenRect{69, 194, size.cx, size.cy};
    const TScreenRect expected = PlaceInside(layout, work);
    RECT frame{};
    GetWindowRect(window->Handle(), &frame);
    EXPECT_EQ(frame.left, expected.Left) << (isTrace ? "trace" : "main");
    EXPECT_EQ(frame.top, expected.Top) << (isTrace ? "trace" : "main");
    EXPECT_TRUE(Inside(frame, area)) << (isTrace ? "trace" : "main");
  }
}

// The status line promises the last save at its end: a caption of any
// length reads whole, on one line, and the window grows to hold it when its
// place is too short; the other controls keep their places.
TEST(Win32ServerWindows, TheStatusLineIsNeverWrappedNorCut) {
  TArticlesFormControls controls;
  TTrace_Form trace;
  auto windows = ShowServerWindows(controls, trace, [] {});
  TArticlesFormWindow& main = windows->Main();
  HWND line = main.StatusLineControl();
  EXPECT_EQ(GetWindowLongPtrW(line, GWL_STYLE) & SS_TYPEMASK, SS_LEFTNOWORDWRAP);
  for (const std::string& text : testing::StatusLineCaptions()) {
    controls.Status_Label.SetCaption(text);
    const SIZE needed = main.TextSize(text);
    const RECT place = PlaceIn(main.Handle(), line);
    const RECT client = ClientRectOnScreen(main.Handle());
    EXPECT_EQ(place.left, 290) << text;
    EXPECT_EQ(place.top, 403) << text;
    EXPECT_GE(place.right - place.left, std::max<LONG>(552, needed.cx)) << text;
    EXPECT_GE(place.bottom - place.top, std::max<LONG>(17, needed.cy)) << text;
    EXPECT_LE(place.right, client.right - client.left) << text;
    EXPECT_LE(place.bottom, client.bottom - client.top) << text;
    RECT frame{};
    GetWindowRect(main.Handle(), &frame);
    EXPECT_TRUE(Inside(frame, main.WorkArea())) << text;
    const RECT stock = PlaceIn(main.Handle(), ChildShowing(main.Handle(), L"Button", "Stock"));
    EXPECT_EQ(stock.left, 528) << text;
    EXPECT_EQ(stock.top, 376) << text;
  }
  // The longest caption needed more than the place: the window grew for it.
  const RECT client = ClientRectOnScreen(main.Handle());
  EXPECT_GT(client.right - client.left, 846);
}

TEST(Win32ServerWindows, TheTraceWindowHidesOnCloseAndComesBack) {
  TArticlesFormControls controls;
  TTrace_Form trace;
  bool closed = false;
  auto windows = ShowServerWindows(controls, trace, [&] { closed = true; });
  ASSERT_TRUE(windows->Trace().Visible());
  Send(windows->Trace().Handle(), WM_CLOSE);
  EXPECT_FALSE(windows->Trace().Visible());
  EXPECT_FALSE(trace.Visible());
  trace.Trace_Memo.Add("still kept");
  windows->Trace().TraceMemo().ShowPending();
  EXPECT_EQ(windows->Trace().TraceMemo().ShownText(), "still kept");
  // The main window's "Trace" button brings it back.
  Send(windows->Main().TraceButton(), BM_CLICK);
  EXPECT_TRUE(windows->Trace().Visible());
  EXPECT_TRUE(trace.Visible());
  // And forward, when it is open behind the main window.
  SetForegroundWindow(windows->Main().Handle());
  ASSERT_EQ(GetForegroundWindow(), windows->Main().Handle());
  Send(windows->Main().TraceButton(), BM_CLICK);
  EXPECT_EQ(GetForegroundWindow(), windows->Trace().Handle());

  Send(windows->Main().Handle(), WM_CLOSE);
  EXPECT_TRUE(closed);
}

}  // namespace
}  // namespace vorelan
