/*
 * Meters one step of a work: Spent() counts each finished item, then tests the item limit before
 * the clock.
 */
#include "app/catalogue/maintenance_work.h"

#include <utility>

namespace vorelan {

TStepBudget::TStepBudget(TNowMs ANowMs, long long AMs, size_t AItems)
    : fEndMs(AMs > 0 ? ANowMs() + AMs : 0), fItems(AItems) {
  // Left empty without a time limit, which Whole() and Spent() both test.
  if (AMs > 0) fNowMs = std::move(ANowMs);
}

bool TStepBudget::Spent() {
  ++fDone;
  if (fItems > 0 && fDone >= fItems) return true;
  return fNowMs && fNowMs() >= fEndMs;
}

}  // namespace vorelan
