// The timer port: TTimer over a QTimer, firing on the Qt event loop, and
// TLoopWake over a queued call to an object of the loop's thread.
#pragma once

#include <atomic>
#include <memory>

#include <QObject>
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

// Made on the loop's thread: its receiver lives there, so the queued call
// runs there; a call still queued when the wake goes is dropped with it.
class TQtWake : public TLoopWake {
 public:
  void Post() override;

 private:
  void Deliver();

  QObject fReceiver;
  // Set by the post that queues the call, cleared as the call runs: the
  // posts in between queue nothing.
  std::atomic<bool> fQueued{false};
};

class TQtTimerFactory : public TTimerFactory {
 public:
  std::unique_ptr<TTimer> CreateTimer() override;
  std::unique_ptr<TLoopWake> CreateWake() override;
};

}  // namespace vorelan
