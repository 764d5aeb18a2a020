// The timer port: TTimer over a QTimer, firing on the Qt event loop.
#pragma once

#include <memory>

#include <QTimer>

#include "platform/timer.h"

namespace vorelan {

class TQtTimer : public TTimer {
 public:
  TQtTimer();
  void SetInterval(int ms) override;
  int Interval() const override { return fTimer.interval(); }
  void SetEnabled(bool enabled) override;
  bool Enabled() const override { return fTimer.isActive(); }

 private:
  QTimer fTimer;
};

class TQtTimerFactory : public TTimerFactory {
 public:
  std::unique_ptr<TTimer> CreateTimer() override;
};

}  // namespace vorelan
