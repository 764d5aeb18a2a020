// One maintenance button's work, cut into steps (app/server/maintenance_runner.h
// runs them between the loop's events), and how much one step may do. What
// a work needs of the loop is its clock, read through the budget.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>

namespace vorelan {

// How much one step may do: until a time has passed on the loop's clock, or
// a number of items is done, whichever comes first. A budget without either
// (the default) is the whole work: nothing runs between its items.
class TStepBudget {
 public:
  TStepBudget() = default;
  // The clock a budget reads: milliseconds on the loop's clock.
  using TNowMs = std::function<long long()>;
  // AMs: milliseconds on ANowMs (0: no limit); AItems: items (0: no limit).
  TStepBudget(TNowMs ANowMs, long long AMs, size_t AItems);

  // One more item is done; true when the step must end now.
  bool Spent();
  // Whether the work runs in one go: no event of the loop (no request, no
  // checkpoint's step) comes between its items.
  bool Whole() const { return !fNowMs && fItems == 0; }

 private:
  TNowMs fNowMs;
  long long fEndMs = 0;
  size_t fItems = 0;
  size_t fDone = 0;
};

// One button's work.
class TMaintenanceWork {
 public:
  virtual ~TMaintenanceWork() = default;
  // Does the next part of the work within ABudget; true once all is done.
  virtual bool Step(TStepBudget& ABudget) = 0;
  // A request deleted the article ACode while the work was under way.
  virtual void ArticleDeleted(const std::string& /*ACode*/) {}

  // The whole work here and now.
  void RunInOneGo() {
    TStepBudget whole;
    while (!Step(whole)) {
    }
  }
};

// A work of one step (a list built in one read of the catalogue, as a
// request builds it).
class TOneStepWork : public TMaintenanceWork {
 public:
  explicit TOneStepWork(std::function<void()> AWork) : fWork(std::move(AWork)) {}
  bool Step(TStepBudget&) override {
    fWork();
    return true;
  }

 private:
  std::function<void()> fWork;
};

}  // namespace vorelan
