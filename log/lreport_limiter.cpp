/*
 * Admits a burst of reports per period and counts the rest; a period opens at its first report,
 * and Admit or Tick closes it once over.
 */
#include "log/lreport_limiter.h"

#include "log/ltrace_unit.h"

namespace vorelan {

TReportLimiter::TReportLimiter(std::string Kind, int Burst, std::string Counted,
                               std::chrono::seconds Period)
    : fKind(std::move(Kind)), fBurst(Burst), fCounted(std::move(Counted)), fPeriod(Period) {}

void TReportLimiter::EndPeriodIfOver(std::chrono::steady_clock::time_point Now) {
  if (!fInPeriod || Now - fPeriodStart < fPeriod) return;
  if (fSuppressed > 0) {
    M->Mess(fKind, fSuppressed, fCounted);
    // Mess reaches only the memo; this also updates the file.
    M->SaveNewLines();
  }
  fInPeriod = false;
  // The running total is kept; only the period's counts restart.
  fWritten = 0;
  fSuppressed = 0;
}

bool TReportLimiter::Admit() {
  const auto now = fClock();
  EndPeriodIfOver(now);
  if (!fInPeriod) {
    fInPeriod = true;
    fPeriodStart = now;
  }
  if (fWritten < fBurst) {
    ++fWritten;
    return true;
  }
  ++fSuppressed;
  ++fSuppressedTotal;
  return false;
}

void TReportLimiter::Tick() { EndPeriodIfOver(fClock()); }

}  // namespace vorelan
