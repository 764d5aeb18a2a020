// Timers and wakes for a run without an event loop (a maintenance run): the
// timers keep their settings and never fire; a wake never calls OnWake (such
// a run drains its disk writer instead of waiting for the wake).
#pragma once

#include <memory>

#include "platform/timer.h"

namespace vorelan {

class TInertTimer : public TTimer {
 public:
  void SetInterval(int ms) override { fInterval = ms; }
  int Interval() const override { return fInterval; }
  void SetEnabled(bool enabled) override { fEnabled = enabled; }
  bool Enabled() const override { return fEnabled; }

 private:
  int fInterval = 1000;
  bool fEnabled = false;
};

class TInertWake : public TLoopWake {
 public:
  void Post() override {}
};

class TInertTimerFactory : public TTimerFactory {
 public:
  std::unique_ptr<TTimer> CreateTimer() override { return std::make_unique<TInertTimer>(); }
  std::unique_ptr<TLoopWake> CreateWake() override { return std::make_unique<TInertWake>(); }
};

}  // namespace vorelan
