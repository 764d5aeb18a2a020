/*
 * Wraps a native top-level window and the controls inside it. Create stores the object's pointer
 * in the window, so that the shared window procedure can route each message to that object's
 * HandleMessage. Controls are added after Create, since without a window they come back null; each
 * gets an id, and a click on a button finds its handler by that id. The rest measures text,
 * resizes the client area and moves the frame so that it fits a monitor's work area.
 */
#include "platform/win32/win32_window.h"

#include <commctrl.h>

#include <algorithm>

#include "platform/os/windows/system_text.h"
#include "platform/window_place.h"

namespace vorelan {

namespace {

const wchar_t kWindowClass[] = L"VorelanWindow";

// The font dialogs and message boxes use, rather than the bold system font
// a bare window gives its children.
HFONT CreateMessageFont() {
  NONCLIENTMETRICSW metrics{};
  // The call checks this size and fails if it is not set.
  metrics.cbSize = sizeof(metrics);
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) {
    HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);
    if (font) return font;
  }
  // Without a font the controls keep their default one, and TextSize measures with the device
  // context's own.
  return nullptr;
}

// Registering again fails harmlessly once the class exists: no flag to keep.
void RegisterWindowClass(WNDPROC procedure) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  windowClass.hIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(32512));      // IDI_APPLICATION
  windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  windowClass.lpszClassName = kWindowClass;
  RegisterClassExW(&windowClass);
}

// From edges to position and size: left 100, top 50, right 500, bottom 350 becomes 100, 50, 400,
// 300.
TScreenRect ScreenRect(const RECT& r) {
  return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// The work area of the monitor nearest to Place.
RECT WorkAreaNear(const RECT& Place) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (GetMonitorInfoW(MonitorFromRect(&Place, MONITOR_DEFAULTTONEAREST), &monitor)) {
    return monitor.rcWork;
  }
  // Fallback when the monitor can't be queried: the primary screen's work area, or its full size
  // if that call fails too and leaves the rectangle as it was.
  RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  return area;
}

// Window class names ignore case, hence the comparison. A name longer than the buffer is cut to 15
// characters, which still can't equal "Edit".
bool IsEditControl(HWND control) {
  wchar_t name[16] = {};
  GetClassNameW(control, name, 16);
  return lstrcmpiW(name, L"Edit") == 0;
}

}  // namespace

TWin32Window::~TWin32Window() {
  if (fHandle) {
    // Cleared first, so that the messages DestroyWindow sends go to the default procedure and not
    // to an object being destroyed. The font goes last, as the child controls use it until they
    // are gone.
    SetWindowLongPtrW(fHandle, GWLP_USERDATA, 0);
    DestroyWindow(fHandle);
  }
  if (fFont) DeleteObject(fFont);
}

bool TWin32Window::Create(const std::string& caption, DWORD style, int x, int y, int clientW,
                          int clientH, HWND owner) {
  RegisterWindowClass(&TWin32Window::WindowProc);
  // The frame around the client area, so that the client area has the size
  // the controls were placed for.
  RECT frame{0, 0, clientW, clientH};
  AdjustWindowRectEx(&frame, style, FALSE, 0);
  // The last argument, this object, comes back in WM_NCCREATE, where WindowProc stores it.
  // Messages are already handled before this call returns.
  fHandle = CreateWindowExW(0, kWindowClass, windows::Wide(caption).c_str(), style, x, y,
                            frame.right - frame.left, frame.bottom - frame.top, owner, nullptr,
                            GetModuleHandleW(nullptr), this);
  if (!fHandle) return false;
  // Made before any child exists, because AddChild hands it to each control as it is created.
  fFont = CreateMessageFont();
  RECT made{};
  GetWindowRect(fHandle, &made);
  // CW_USEDEFAULT: the place Windows chose stands for the layout's.
  fLayoutPlace = {x == CW_USEDEFAULT ? made.left : x, y == CW_USEDEFAULT ? made.top : y};
  PlaceOn(WorkAreaNear(made));
  return true;
}

LRESULT CALLBACK TWin32Window::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<TWin32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Messages before WM_NCCREATE, and after the object let the window go.
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  // During creation the handle is not yet assigned by Create, but HandleMessage passes it to the
  // default procedure, so it is taken from the first message routed here.
  if (!self->fHandle) self->fHandle = window;
  return self->HandleMessage(message, wParam, lParam);
}

LRESULT TWin32Window::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      // The low word is the id AddChild gave the control. A click with no handler, or an empty
      // one, falls through to the default procedure.
      if (HIWORD(wParam) == BN_CLICKED) {
        const auto click = fClicks.find(LOWORD(wParam));
        if (click != fClicks.end() && click->second) {
          // A copy: the handler may replace the registered one.
          const std::function<void()> run = click->second;
          run();
          return 0;
        }
      }
      break;
    case WM_CTLCOLORSTATIC: {
      // Read-only edit controls are grey by default; a log reads better on
      // the window colour, as the memos on Linux show it.
      const auto control = reinterpret_cast<HWND>(lParam);
      // Read-only edit controls send this same message as static labels do, so the class name
      // tells them apart; labels keep the default colours.
      if (IsEditControl(control)) {
        auto dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        // This brush fills the control's background, while SetBkColor covers the area behind the
        // characters. It belongs to the system and must not be deleted.
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
      }
      break;
    }
    default: break;
  }
  return DefWindowProcW(fHandle, message, wParam, lParam);
}

bool TWin32Window::Visible() const { return fHandle && IsWindowVisible(fHandle); }

void TWin32Window::Show() {
  if (!fHandle) return;
  ShowWindow(fHandle, SW_SHOWNORMAL);
  SetForegroundWindow(fHandle);
}

void TWin32Window::Hide() {
  if (fHandle) ShowWindow(fHandle, SW_HIDE);
}

// Gives Tab, Enter and the arrow keys their dialog behaviour in a window that is not a dialog.
// True means the message has been dealt with and must not be translated or dispatched again; a
// hidden window or a message for another window gives false.
bool TWin32Window::HandleKeyboard(MSG& message) {
  if (!fHandle || !IsWindowVisible(fHandle)) return false;
  if (message.hwnd != fHandle && !IsChild(fHandle, message.hwnd)) return false;
  return IsDialogMessageW(fHandle, &message) != FALSE;
}

HWND TWin32Window::AddChild(const wchar_t* windowClass, const std::string& text, DWORD style,
                            DWORD exStyle, int x, int y, int w, int h) {
  if (!fHandle) return nullptr;
  // The id is passed in the menu parameter, which for a child window means its identifier, and
  // comes back in WM_COMMAND.
  const int id = fNextId++;
  HWND child = CreateWindowExW(exStyle, windowClass, windows::Wide(text).c_str(),
                               WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | style, x, y, w, h, fHandle,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                               GetModuleHandleW(nullptr), nullptr);
  if (child && fFont) SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(fFont), FALSE);
  return child;
}

HWND TWin32Window::AddButton(const std::string& caption, int x, int y, int w, int h,
                             std::function<void()> OnClick) {
  HWND button = AddChild(L"BUTTON", caption, WS_TABSTOP | BS_PUSHBUTTON, 0, x, y, w, h);
  if (button) fClicks[GetDlgCtrlID(button)] = std::move(OnClick);
  return button;
}

std::unique_ptr<TWin32ButtonView> TWin32Window::AddButtonView(TButton& model, int x, int y, int w,
                                                              int h) {
  auto view = std::make_unique<TWin32ButtonView>(model, AddButton(model.Caption(), x, y, w, h));
  // Set once the view exists, since the handler needs its address. The caller owns the view and
  // the handler holds a bare pointer, so the view must live as long as clicks can arrive.
  OnClick(view->Control(), [raw = view.get()] { raw->Clicked(); });
  return view;
}

// Replaces the handler the control had, if any; a null control is ignored.
void TWin32Window::OnClick(HWND control, std::function<void()> run) {
  if (control) fClicks[GetDlgCtrlID(control)] = std::move(run);
}

HWND TWin32Window::AddLabel(const std::string& caption, int x, int y, int w, int h) {
  // SS_NOPREFIX: an "&" in a caption is shown, not taken for a shortcut.
  return AddChild(L"STATIC", caption, SS_LEFT | SS_NOPREFIX, 0, x, y, w, h);
}

// Unlike AddLabel, text wider than the control is clipped at its edge instead of wrapping to a new
// line.
HWND TWin32Window::AddLineLabel(const std::string& caption, int x, int y, int w, int h) {
  return AddChild(L"STATIC", caption, SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, x, y, w, h);
}

HWND TWin32Window::AddMemo(int x, int y, int w, int h) {
  HWND memo = AddChild(L"EDIT", "",
                       WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY |
                           ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_NOHIDESEL,
                       WS_EX_CLIENTEDGE, x, y, w, h);
  // The log holds thousands of lines: lift the 32K characters an edit
  // control takes by default.
  if (memo) SendMessageW(memo, EM_SETLIMITTEXT, 0, 0);
  return memo;
}

HWND TWin32Window::AddProgressBar(int x, int y, int w, int h) {
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof(controls);
  controls.dwICC = ICC_PROGRESS_CLASS;
  // Registers the progress bar's window class, without which creating the control would fail.
  InitCommonControlsEx(&controls);
  return AddChild(PROGRESS_CLASSW, "", PBS_SMOOTH, 0, x, y, w, h);
}

// Measures with the font the controls use, so the result fits a label of the same width. A
// positive wrapWidth breaks lines at words; zero or less measures one single line. Without a
// window the size is 0 by 0.
SIZE TWin32Window::TextSize(const std::string& text, int wrapWidth) const {
  SIZE size{0, 0};
  if (!fHandle) return size;
  HDC dc = GetDC(fHandle);
  HGDIOBJ old = fFont ? SelectObject(dc, fFont) : nullptr;
  const std::wstring wide = windows::Wide(text);
  RECT box{0, 0, wrapWidth, 0};
  // DT_CALCRECT draws nothing and adjusts the box instead: with a width of 360, wrapped text
  // extends its bottom edge. DT_NOPREFIX matches the labels, where "&" is an ordinary character.
  const UINT format = DT_CALCRECT | DT_NOPREFIX | (wrapWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE);
  DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &box, format);
  // The font must not stay selected in a device context that is being released.
  if (old) SelectObject(dc, old);
  ReleaseDC(fHandle, dc);
  size.cx = box.right - box.left;
  size.cy = box.bottom - box.top;
  return size;
}

void TWin32Window::SetClientSize(int clientW, int clientH) {
  if (!fHandle) return;
  RECT frame{0, 0, clientW, clientH};
  // The styles are read from the live window, so the frame is computed for what it has now. The
  // top left corner stays in place.
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(fHandle, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(fHandle, GWL_EXSTYLE)));
  SetWindowPos(fHandle, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TWin32Window::GrowToHold(HWND child, int margin) {
  if (!fHandle || !child) return;
  RECT place{};
  GetWindowRect(child, &place);
  // From screen to client coordinates; the rectangle is converted as two points.
  MapWindowPoints(nullptr, fHandle, reinterpret_cast<POINT*>(&place), 2);
  RECT client{};
  GetClientRect(fHandle, &client);
  // Grows but never shrinks: a child ending at 500 with a margin of 12 widens a 480 client area to
  // 512 and leaves one of 600 alone.
  const int clientW = std::max<int>(client.right, place.right + margin);
  const int clientH = std::max<int>(client.bottom, place.bottom + margin);
  if (clientW == client.right && clientH == client.bottom) return;
  SetClientSize(clientW, clientH);
  // Growing moves the right and bottom edges, which may now lie outside the work area.
  KeepInside(WorkArea());
}

RECT TWin32Window::WorkArea() const {
  RECT frame{};
  if (fHandle) GetWindowRect(fHandle, &frame);
  return WorkAreaNear(frame);
}

void TWin32Window::PlaceOn(const RECT& AWorkArea) {
  // Starts from the place the layout asked for, not the current one, so a window pushed aside by a
  // small work area returns when a larger one allows it. KeepInside starts from where the window
  // is now.
  MoveInside(fLayoutPlace.x, fLayoutPlace.y, AWorkArea);
}

void TWin32Window::KeepInside(const RECT& AWorkArea) {
  RECT frame{};
  if (!fHandle || !GetWindowRect(fHandle, &frame)) return;
  MoveInside(frame.left, frame.top, AWorkArea);
}

void TWin32Window::MoveInside(int x, int y, const RECT& AWorkArea) {
  RECT frame{};
  if (!fHandle || !GetWindowRect(fHandle, &frame)) return;
  // The wanted position with the window's present size, frame included; the move below keeps that
  // size.
  const TScreenRect at{x, y, frame.right - frame.left, frame.bottom - frame.top};
  const TScreenRect placed = PlaceInside(at, ScreenRect(AWorkArea));
  if (placed.Left == frame.left && placed.Top == frame.top) return;
  SetWindowPos(fHandle, nullptr, placed.Left, placed.Top, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace vorelan
