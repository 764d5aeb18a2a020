// The hidden window of the Win32 event loop: every event the server waits
// for arrives as one of its messages, dispatched on the one thread by the
// loop, a modal message box's loop too. Timers (WM_TIMER), the socket's
// events (WSAAsyncSelect), wakes posted by other threads, a stop request
// (posted by the wait on the stop event) and the end of the session (WM_QUERYENDSESSION,
// WM_ENDSESSION, which only a top-level window receives: so it is one, never shown, and a
// message-only window only where no other can be made).
#pragma once

// Winsock 2 before anything that could bring in the old winsock.h.
#include <winsock2.h>

#include <windows.h>

// <windows.h> makes SendMessage a macro (SendMessageW), which would rename
// the UDP component's own SendMessage wherever both are seen: the Win32
// code here calls SendMessageW by its name.
#undef SendMessage

#include <functional>
#include <map>

namespace vorelan {

class TWin32EventWindow {
 public:
  // The message WSAAsyncSelect posts for the socket.
  static constexpr UINT kSocketMessage = WM_APP + 1;
  // The message another thread posts (PostMessageW, WPARAM: the wake's id)
  // to wake the loop.
  static constexpr UINT kWakeMessage = WM_APP + 3;

  TWin32EventWindow();
  ~TWin32EventWindow();
  TWin32EventWindow(const TWin32EventWindow&) = delete;
  TWin32EventWindow& operator=(const TWin32EventWindow&) = delete;

  HWND Handle() const { return fWindow; }

  // Runs OnTick at each WM_TIMER of timer Id (SetTimer on this window).
  void AddTimer(UINT_PTR Id, std::function<void()> OnTick) { fTimers[Id] = std::move(OnTick); }
  void RemoveTimer(UINT_PTR Id) { fTimers.erase(Id); }
  // Runs OnWake at each kWakeMessage for wake Id; one still posted for a
  // wake removed is dropped.
  void AddWake(UINT_PTR Id, std::function<void()> OnWake) { fWakes[Id] = std::move(OnWake); }
  void RemoveWake(UINT_PTR Id) { fWakes.erase(Id); }
  // The socket's events: the event (FD_READ, FD_WRITE) and its error.
  std::function<void(WORD Event, WORD Error)> OnSocket;

  // Runs OnStop, once, on the loop when AEvent is set (from another thread:
  // the console's control handler), and when the session ends.
  bool WatchStop(HANDLE AEvent, std::function<void()> OnStop);

 private:
  static LRESULT CALLBACK Procedure(HWND Window, UINT Message, WPARAM W, LPARAM L);
  LRESULT Handle(HWND Window, UINT Message, WPARAM W, LPARAM L);
  void Stop();

  HWND fWindow = nullptr;
  std::map<UINT_PTR, std::function<void()>> fTimers;
  std::map<UINT_PTR, std::function<void()>> fWakes;
  std::function<void()> fOnStop;
  HANDLE fStopWait = nullptr;
};

}  // namespace vorelan
