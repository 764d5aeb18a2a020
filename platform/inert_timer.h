// Timers for a run without an event loop (a maintenance run): they keep their
// settings and never fire.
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

class TInertTimerFactory : public TTimerFactory {
 public:
  std::unique_ptr<TTimer> CreateTimer() override { return std::make_unique<TInertTimer>(); }
};

}  // namespace vorelan
