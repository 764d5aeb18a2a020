// A top-level window of the Win32 port: its messages go to the C++ object
// that made it, its children use the system's message font, and a click on
// one of its buttons runs what was registered for that button.
#pragma once

#include <windows.h>

// <windows.h> makes SendMessage a macro (SendMessageW), which would rename
// the UDP component's own SendMessage wherever both are seen: the Win32 code
// calls SendMessageW by its name.
#undef SendMessage

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/win32/win32_control_views.h"

namespace vorelan {

class TWin32Window {
 public:
  TWin32Window() = default;
  // Destroys the window and its children.
  virtual ~TWin32Window();
  TWin32Window(const TWin32Window&) = delete;
  TWin32Window& operator=(const TWin32Window&) = delete;

  HWND Handle() const { return fHandle; }
  bool Visible() const;
  void Show();
  void Hide();

  // What the message loop does with each message before dispatching it:
  // Tab, the arrows, Enter and Escape move between the window's controls and
  // press its buttons. True when the message was used.
  bool HandleKeyboard(MSG& message);

  // Child controls at x,y in the client area, w×h, each with the window's
  // font. Buttons run OnClick on the loop when clicked.
  HWND AddButton(const std::string& caption, int x, int y, int w, int h,
                 std::function<void()> OnClick = nullptr);
  // A button that mirrors `model`, its clicks going to the model through
  // the view (which must not outlive the window).
  std::unique_ptr<TWin32ButtonView> AddButtonView(TButton& model, int x, int y, int w, int h);
  // Replaces what a click on the button `control` of this window runs.
  void OnClick(HWND control, std::function<void()> run);
  HWND AddLabel(const std::string& caption, int x, int y, int w, int h);
  // A label of one line: a caption wider than the control is never broken
  // onto a line the control has no room to show (its view makes room).
  HWND AddLineLabel(const std::string& caption, int x, int y, int w, int h);
  // A read-only multi-line edit control without line wrap, with both scroll
  // bars: a memo.
  HWND AddMemo(int x, int y, int w, int h);
  // A smooth progress bar from the common controls.
  HWND AddProgressBar(int x, int y, int w, int h);

  // The size a caption takes in the window's font: on one line, or broken
  // into lines no wider than wrapWidth when it is above 0.
  SIZE TextSize(const std::string& text, int wrapWidth = 0) const;
  // Keeps the window where it is and gives its client area this size.
  void SetClientSize(int clientW, int clientH);
  // Widens or heightens the client area, where needed, to hold `child` and
  // `margin` pixels right of and below it; the window then stays inside its
  // work area.
  void GrowToHold(HWND child, int margin);

  // The work area (the screen less its taskbar) of the monitor the window
  // is on, or nearest to.
  RECT WorkArea() const;
  // Puts the window at its place from the layout, moved inside AWorkArea
  // where it falls outside it; its size is kept. Create does it with the
  // work area of the monitor nearest that place.
  void PlaceOn(const RECT& AWorkArea);
  // The same from where the window is now.
  void KeepInside(const RECT& AWorkArea);

 protected:
  // Makes the window, hidden, its frame's top-left corner at x,y (moved
  // inside the work area where that runs past it) and its client area
  // clientW × clientH. False when Windows refused.
  bool Create(const std::string& caption, DWORD style, int x, int y, int clientW, int clientH,
              HWND owner = nullptr);
  // The messages of the window; the default handles buttons and the memos'
  // background, and leaves the rest to Windows.
  virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  HWND AddChild(const wchar_t* windowClass, const std::string& text, DWORD style, DWORD exStyle,
                int x, int y, int w, int h);

  // Moves the window's frame to x,y, then inside AWorkArea.
  void MoveInside(int x, int y, const RECT& AWorkArea);

  HWND fHandle = nullptr;
  // The frame's top-left corner the layout gives.
  POINT fLayoutPlace{0, 0};
  HFONT fFont = nullptr;
  int fNextId = 100;
  std::map<int, std::function<void()>> fClicks;
};

}  // namespace vorelan
