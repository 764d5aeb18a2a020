/*
 * Runs the server on a Win32 message loop. Start builds the hidden event window first, since the
 * timers and the UDP component are constructed on it, and it must run before Timers, Udp or
 * WatchStopRequests, which dereference what it made. Run then pumps messages until Exit posts
 * WM_QUIT. The visible windows are optional: while fWindows is null, errors go to stderr and the
 * window calls do nothing.
 */
#include "app/win32/win32_server_platform.h"

#include "platform/message_box.h"

namespace vorelan {

namespace {

// Whether the process's window station is one the user sees (a service's
// is not).
bool InteractiveSession() {
  USEROBJECTFLAGS flags{};
  const HWINSTA station = GetProcessWindowStation();
  return station != nullptr &&
         GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, nullptr) &&
         (flags.dwFlags & WSF_VISIBLE) != 0;
}

}  // namespace

TWin32ServerPlatform::TWin32ServerPlatform() = default;

// The UDP component and the timers hold on to the event window they were built with, so it goes
// last.
TWin32ServerPlatform::~TWin32ServerPlatform() {
  CloseWindows();
  fWindows.reset();
  fUdp.reset();
  fTimers.reset();
  fEvents.reset();
}

bool TWin32ServerPlatform::HasDisplay() const { return HaveWin32Windows() && InteractiveSession(); }

bool TWin32ServerPlatform::HasWindows() const { return HaveWin32Windows(); }

void TWin32ServerPlatform::Start(int&, char**, bool AHeadless, const std::string& AProgramName) {
  fEvents = std::make_unique<TWin32EventWindow>();
  fTimers = std::make_unique<TWin32TimerFactory>(*fEvents);
  fUdp = std::make_unique<TWin32UDPComponent>(*fEvents);
  if (!AHeadless) fWindows = MakeWin32Windows(AProgramName);
}

void TWin32ServerPlatform::ShowError(const std::string& AText) {
  if (fWindows) {
    fWindows->ShowError(AText);
  } else {
    ShowMessageOnStderr(AText);
  }
}

void TWin32ServerPlatform::ShowFatal(const std::string& AText) {
  if (fWindows) {
    fWindows->ShowFatal(AText);
  } else {
    ShowMessageOnStderr(AText);
  }
}

void TWin32ServerPlatform::ShowWindows(TArticles_Form& AForm, TTrace_Form& ATrace,
                                       std::function<void()> OnClose) {
  if (fWindows) fWindows->ShowWindows(AForm, ATrace, std::move(OnClose));
}

void TWin32ServerPlatform::CloseWindows() {
  if (fWindows) fWindows->CloseWindows();
}

void TWin32ServerPlatform::WatchStopRequests(std::intptr_t AHandle, std::function<void()> OnStop) {
  fEvents->WatchStop(reinterpret_cast<HANDLE>(AHandle), std::move(OnStop));
}

int TWin32ServerPlatform::Run() {
  fStatus = 0;
  MSG message;
  // GetMessageW returns 0 on WM_QUIT and -1 on failure; comparing with > 0 ends the loop on both.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    // A key the windows have handled must not be dispatched too, or the control would receive it a
    // second time.
    if (fWindows && fWindows->HandleKeyboard(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return fStatus;
}

// WM_QUIT ends the loop; a modal box's own loop that meets it ends first and
// posts it again.
void TWin32ServerPlatform::Exit(int AStatus) {
  fStatus = AStatus;
  PostQuitMessage(AStatus);
}

}  // namespace vorelan
