// A periodic timer, and a wake-up another thread may ask for, both delivered
// on the event-loop thread.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace vorelan {

class TTimer {
 public:
  virtual ~TTimer() = default;
  // REQUIRES: ms > 0. Takes effect from the next period.
  virtual void SetInterval(int ms) = 0;
  virtual int Interval() const = 0;
  // A disabled timer never calls OnTimer.
  virtual void SetEnabled(bool enabled) = 0;
  virtual bool Enabled() const = 0;

  // Called once per period while enabled; may be empty.
  std::function<void()> OnTimer;
};

// How another thread hands the event loop something to do: Post() may be
// called from any thread, OnWake then runs on the loop's thread. Posts made
// before OnWake runs are met by one call: OnWake takes whatever is waiting.
class TLoopWake {
 public:
  virtual ~TLoopWake() = default;
  // Thread-safe, never blocks, never calls OnWake itself.
  virtual void Post() = 0;

  // Set on the loop's thread before the first Post(); may be empty.
  std::function<void()> OnWake;
};

// Makes timers and wakes bound to the running event loop (or, in tests, to a
// fake clock).
class TTimerFactory {
 public:
  virtual ~TTimerFactory() = default;
  // The new timer starts disabled, with an interval of 1000 ms.
  virtual std::unique_ptr<TTimer> CreateTimer() = 0;
  // A wake of this loop. The wake must not outlive the loop.
  virtual std::unique_ptr<TLoopWake> CreateWake() = 0;
  // Milliseconds on the clock the timers run by: it only moves forward, and
  // only differences between two readings mean anything.
  virtual long long NowMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
};

}  // namespace vorelan
