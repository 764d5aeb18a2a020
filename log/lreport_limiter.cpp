#include "log/lreport_limiter.h"

#include "log/ltrace_unit.h"

namespace vorelan {

TReportLimiter::TReportLimiter(std::string Kind, int Burst, std::string Counted,
                               std::chrono::seconds Period, TReportLevel Level)
    : fKind(std::move(Kind)),
      fBurst(Burst),
      fCounted(std::move(Counted)),
      fPeriod(Period),
      fLevel(Level) {}

void TReportLimiter::EndPeriodIfOver(std::chrono::steady_clock::time_point Now) {
  if (!fInPeriod || Now - fPeriodStart < fPeriod) return;
  if (fSuppressed > 0) {
    if (fLevel == TReportLevel::Error) {
      M->Notice(TMessenger::TStderrPriority::Error,
                TMessenger::Join({fKind, fSuppressed, fCounted}));
    } else {
      M->Mess(fKind, fSuppressed, fCounted);
      M->SaveNewLines();
    }
  }
  fInPeriod = false;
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

bool TReportLimits::Admit(TReportLevel Level, std::string_view Kind) {
  auto it = fLimiters.find(Kind);
  if (it == fLimiters.end()) {
    // The summary follows the kind with one space: a kind that ends with
    // its own (before a glued value) is summarised without it.
    std::string_view shown = Kind;
    while (!shown.empty() && shown.back() == ' ') shown.remove_suffix(1);
    TReportLimiter limiter(std::string(shown), CONST_REPORT_BURST, CONST_REPORTS_SUPPRESSED,
                           CONST_REPORT_SUMMARY_PERIOD, Level);
    if (fClock) limiter.SetClock(fClock);
    it = fLimiters.emplace(std::string(Kind), std::move(limiter)).first;
  }
  return it->second.Admit();
}

void TReportLimits::Tick() {
  for (auto& [kind, limiter] : fLimiters) limiter.Tick();
}

void TReportLimits::SetClock(TClockFn Clock) {
  fClock = std::move(Clock);
  for (auto& [kind, limiter] : fLimiters) limiter.SetClock(fClock);
}

uint64_t TReportLimits::Suppressed(std::string_view Kind) const {
  const auto it = fLimiters.find(Kind);
  return it == fLimiters.end() ? 0 : it->second.Suppressed();
}

}  // namespace vorelan
