// The maintenance buttons run between the events of the loop: a button's
// work is cut into steps, each of which does what its budget allows (a few
// tens of milliseconds) and leaves the catalogue whole, and the loop answers
// the clients in between. One run at a time: the runner refuses a second
// while one is under way.
//
// What a step changes is a change like any request's: the window ends it
// (a frame of the catalogue's log) after each step, so that a checkpoint or
// a request between two steps finds the document as a request leaves it.
//
// The same works run in one go where there is no loop to return to (the
// command-line maintenance run, the synchronous button handlers): one step
// without a budget does all.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "app/catalogue/maintenance_work.h"
#include "platform/timer.h"

namespace vorelan {

// A step lasts this long at most on the loop's clock, and the loop gets this
// pause between two steps (the platform's timer may make it longer).
inline constexpr long long CONST_MAINTENANCE_STEP_MS = 20;
inline constexpr int CONST_MAINTENANCE_PAUSE_MS = 1;

class TMaintenanceRunner {
 public:
  // Each step is run inside AAroundStep (the window's journal source and
  // the end of its change); ATimers must outlive the runner.
  TMaintenanceRunner(TTimerFactory& ATimers,
                     std::function<void(const std::function<void()>&)> AAroundStep);
  ~TMaintenanceRunner();
  TMaintenanceRunner(const TMaintenanceRunner&) = delete;
  TMaintenanceRunner& operator=(const TMaintenanceRunner&) = delete;

  // Starts AWork, named AName for the operator, its first step at once;
  // false, and nothing started, while another run is under way.
  bool Start(const std::string& AName, std::unique_ptr<TMaintenanceWork> AWork);
  bool Running() const { return fWork != nullptr; }
  // The run under way ("" when none).
  const std::string& RunningName() const { return fName; }
  // The rest of the run here and now (the window closes).
  void FinishNow();
  // The run stops where it is; nothing more of it runs (the catalogue goes).
  void Abandon();
  // Passed to the run under way.
  void ArticleDeleted(const std::string& ACode);

  // A step's limits: AMs milliseconds (0: none) and AItems items (0: none).
  // Tests cut the work at chosen items; the loop's clock cuts it in time.
  void SetStepLimits(long long AMs, size_t AItems) {
    fStepMs = AMs;
    fStepItems = AItems;
  }
  // Steps run so far by the run under way, or by the last one.
  int Steps() const { return fSteps; }

  // After the last step of a run, once it is no longer under way.
  std::function<void()> OnFinished;

 private:
  // One step within ABudget; the run ends with the work.
  void RunStep(TStepBudget ABudget);
  // A step's budget on the loop's clock, within the step's limits.
  TStepBudget StepBudget() const;

  TTimerFactory& fTimers;
  std::function<void(const std::function<void()>&)> fAroundStep;
  std::unique_ptr<TTimer> fStepTimer;
  std::unique_ptr<TMaintenanceWork> fWork;
  std::string fName;
  long long fStepMs = CONST_MAINTENANCE_STEP_MS;
  size_t fStepItems = 0;
  int fSteps = 0;
  bool fInStep = false;
};

}  // namespace vorelan
