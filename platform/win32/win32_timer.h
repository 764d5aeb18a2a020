// Timers on Win32: SetTimer on the event window, one WM_TIMER a period,
// delivered by whatever loop runs (a modal box's too). Wakes: a message
// posted to the same window from another thread.
#pragma once

#include <atomic>
#include <memory>

#include "platform/timer.h"
#include "platform/win32/win32_event_window.h"

namespace vorelan {

class TWin32Timer : public TTimer {
 public:
  explicit TWin32Timer(TWin32EventWindow& AWindow);
  ~TWin32Timer() override;

  void SetInterval(int ms) override;
  int Interval() const override { return fInterval; }
  void SetEnabled(bool enabled) override;
  bool Enabled() const override { return fEnabled; }

 private:
  UINT_PTR Id() const { return reinterpret_cast<UINT_PTR>(this); }
  void Arm();

  TWin32EventWindow& fWindow;
  int fInterval = 1000;
  bool fEnabled = false;
};

class TWin32Wake : public TLoopWake {
 public:
  explicit TWin32Wake(TWin32EventWindow& AWindow);
  ~TWin32Wake() override;

  void Post() override;

 private:
  UINT_PTR Id() const { return reinterpret_cast<UINT_PTR>(this); }

  TWin32EventWindow& fWindow;
  // The window's handle, read by the posting thread (the window itself is
  // the loop's).
  const HWND fHandle;
  // Set by the post that sends the message, cleared as it is handled: the
  // posts in between send nothing.
  std::atomic<bool> fQueued{false};
};

class TWin32TimerFactory : public TTimerFactory {
 public:
  explicit TWin32TimerFactory(TWin32EventWindow& AWindow) : fWindow(AWindow) {}
  std::unique_ptr<TTimer> CreateTimer() override { return std::make_unique<TWin32Timer>(fWindow); }
  std::unique_ptr<TLoopWake> CreateWake() override { return std::make_unique<TWin32Wake>(fWindow); }

 private:
  TWin32EventWindow& fWindow;
};

}  // namespace vorelan
