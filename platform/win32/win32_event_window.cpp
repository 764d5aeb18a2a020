#include "platform/win32/win32_event_window.h"

#include "platform/win32/win32_window_class.h"

namespace vorelan {

namespace {

constexpr wchar_t kClassName[] = L"VorelanServerEvents";
// Posted by the wait on the stop event, from the system's thread pool.
constexpr UINT kStopMessage = WM_APP + 2;

void CALLBACK PostStop(void* Window, BOOLEAN) {
  PostMessageW(static_cast<HWND>(Window), kStopMessage, 0, 0);
}

}  // namespace

TWin32EventWindow::TWin32EventWindow() {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  RegisterHiddenWindowClass(kClassName, Procedure);
  fWindow = CreateWindowExW(0, kClassName, L"", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                            instance, this);
  // Where no top-level window can be made (Wine without a display), a
  // message-only one carries everything but the session's end.
  if (fWindow == nullptr) {
    fWindow =
        CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, this);
  }
}

TWin32EventWindow::~TWin32EventWindow() {
  if (fStopWait) UnregisterWaitEx(fStopWait, INVALID_HANDLE_VALUE);
  for (const auto& [id, tick] : fTimers) KillTimer(fWindow, id);
  if (fWindow) DestroyWindow(fWindow);
}

bool TWin32EventWindow::WatchStop(HANDLE AEvent, std::function<void()> OnStop) {
  fOnStop = std::move(OnStop);
  return RegisterWaitForSingleObject(&fStopWait, AEvent, PostStop, fWindow, INFINITE,
                                     WT_EXECUTEONLYONCE) != 0;
}

void TWin32EventWindow::Stop() {
  if (!fOnStop) return;
  // Once: the loop ends after it.
  const std::function<void()> stop = std::move(fOnStop);
  fOnStop = nullptr;
  stop();
}

LRESULT CALLBACK TWin32EventWindow::Procedure(HWND Window, UINT Message, WPARAM W, LPARAM L) {
  if (Message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(L);
    SetWindowLongPtrW(Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<TWin32EventWindow*>(GetWindowLongPtrW(Window, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(Window, Message, W, L);
  return self->Handle(Window, Message, W, L);
}

// Window, not fWindow: the first messages come before CreateWindowExW returns.
LRESULT TWin32EventWindow::Handle(HWND Window, UINT Message, WPARAM W, LPARAM L) {
  switch (Message) {
    case WM_TIMER: {
      const auto timer = fTimers.find(W);
      if (timer != fTimers.end() && timer->second) {
        // A copy: the tick may stop or remove its own timer.
        const std::function<void()> tick = timer->second;
        tick();
      }
      return 0;
    }
    case kWakeMessage: {
      const auto wake = fWakes.find(W);
      if (wake != fWakes.end() && wake->second) {
        // A copy, as for a timer: the wake may remove itself.
        const std::function<void()> onWake = wake->second;
        onWake();
      }
      return 0;
    }
    case kSocketMessage:
      if (OnSocket) OnSocket(WSAGETSELECTEVENT(L), WSAGETSELECTERROR(L));
      return 0;
    case kStopMessage: Stop(); return 0;
    case WM_QUERYENDSESSION: return TRUE;
    case WM_ENDSESSION:
      // The process may be ended as soon as this returns: the stop (and its
      // save) is done now.
      if (W) Stop();
      return 0;
    default: return DefWindowProcW(Window, Message, W, L);
  }
}

}  // namespace vorelan
