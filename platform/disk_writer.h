// The one thread that waits for the disk: the event loop hands it work (a
// log's append and sync, a slice of a checkpoint's writes) and carries on;
// each work's Done runs back on the loop once the work is over. The work runs
// on the writer's thread and must touch nothing the loop uses: it works on
// bytes and files handed to it, and leaves its result where its Done reads
// it. Nothing else of the program runs there.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "platform/timer.h"

namespace vorelan {

class TDiskWriter {
 public:
  // Urgent work (a log's sync, which replies wait for) runs before any
  // background work (a checkpoint's slices) queued and not yet begun; work of
  // the same priority runs in the order it was submitted, one at a time.
  enum class TPriority { Urgent, Background };
  using TWork = std::function<void()>;
  using TDone = std::function<void()>;

  virtual ~TDiskWriter() = default;

  // On the loop's thread (a Done's too; never from a work): queues Work;
  // Done (may be empty) runs on the loop's thread after Work has run, in the
  // order the works ended. Never runs either before it returns.
  virtual void Submit(TPriority Priority, TWork Work, TDone Done) = 0;
  // On the loop's thread: waits until every work submitted has run, running
  // the Dones here and now as their works end (the stop, a maintenance run:
  // nothing else is left to do meanwhile). Dones may submit more work,
  // which is waited for as well. A Done never destroys its writer.
  virtual void Drain() = 0;
  // Works submitted whose Done has not run yet.
  virtual size_t Pending() const = 0;
};

// The writer thread, its Dones delivered through a wake of Loop (which must
// outlive it). Its destruction drains it and ends the thread.
std::unique_ptr<TDiskWriter> CreateThreadedDiskWriter(TTimerFactory& Loop);

// For tests: no thread. Works wait until the test runs them (RunNext,
// RunAll) on its own thread; each Done runs right after its work.
class TManualDiskWriter : public TDiskWriter {
 public:
  void Submit(TPriority Priority, TWork Work, TDone Done) override;
  void Drain() override { RunAll(); }
  size_t Pending() const override;

  // Runs the next work in the writer's order, then its Done; false when
  // none waits.
  bool RunNext();
  void RunAll() {
    while (RunNext()) {
    }
  }

 private:
  struct TQueued {
    TWork Work;
    TDone Done;
  };
  std::vector<TQueued> fUrgent;
  std::vector<TQueued> fBackground;
};

}  // namespace vorelan
