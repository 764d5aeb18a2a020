/*
 * Drives one maintenance work at a time through budgeted steps: Start runs the first at once,
 * RunStep arms the timer while work is left, and a non-null fWork is what marks a run as under
 * way.
 */
#include "app/server/maintenance_runner.h"

#include <cassert>
#include <utility>

namespace vorelan {

TMaintenanceRunner::TMaintenanceRunner(
    TTimerFactory& ATimers, std::function<void(const std::function<void()>&)> AAroundStep)
    : fTimers(ATimers), fAroundStep(std::move(AAroundStep)), fStepTimer(ATimers.CreateTimer()) {
  fStepTimer->SetInterval(CONST_MAINTENANCE_PAUSE_MS);
  fStepTimer->OnTimer = [this] {
    // One shot per arming: RunStep enables the timer again only if work remains.
    fStepTimer->SetEnabled(false);
    if (Running()) RunStep(StepBudget());
  };
}

TStepBudget TMaintenanceRunner::StepBudget() const {
  return TStepBudget([&timers = fTimers] { return timers.NowMs(); }, fStepMs, fStepItems);
}

TMaintenanceRunner::~TMaintenanceRunner() { fStepTimer->SetEnabled(false); }

bool TMaintenanceRunner::Start(const std::string& AName, std::unique_ptr<TMaintenanceWork> AWork) {
  if (Running() || !AWork) return false;
  fWork = std::move(AWork);
  fName = AName;
  fSteps = 0;
  RunStep(StepBudget());
  return true;
}

void TMaintenanceRunner::RunStep(TStepBudget ABudget) {
  assert(!fInStep && fWork);
  bool done = false;
  fInStep = true;
  fAroundStep([&] { done = fWork->Step(ABudget); });
  fInStep = false;
  ++fSteps;
  if (!done) {
    fStepTimer->SetEnabled(true);
    return;
  }
  // Cleared before the callback, so that OnFinished sees no run under way and may Start the next.
  fWork.reset();
  fName.clear();
  if (OnFinished) OnFinished();
}

void TMaintenanceRunner::FinishNow() {
  // A call from inside a step is ignored, as RunStep must not nest.
  if (!Running() || fInStep) return;
  fStepTimer->SetEnabled(false);
  RunStep(TStepBudget());
}

void TMaintenanceRunner::Abandon() {
  fStepTimer->SetEnabled(false);
  fWork.reset();
  fName.clear();
}

void TMaintenanceRunner::ArticleDeleted(const std::string& ACode) {
  if (fWork) fWork->ArticleDeleted(ACode);
}

}  // namespace vorelan
