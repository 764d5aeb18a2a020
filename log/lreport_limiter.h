// Keeps reports that outside datagrams can cause from flooding the trace: of
// each kind, a burst is written in full, and the rest are only counted and
// summarised in one trace line per period.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace vorelan {

// Reports of one kind written in full per period; enough to see what a
// misbehaving client sends, few enough that a flood costs next to nothing.
inline constexpr int CONST_REPORT_BURST = 10;
// How often the reports counted instead of written are summarised.
inline constexpr std::chrono::seconds CONST_REPORT_SUMMARY_PERIOD{60};
// The end of the summary line of reports counted instead of written.
inline constexpr const char* CONST_REPORTS_SUPPRESSED = "rapports de ce genre non écrits";

class TReportLimiter {
 public:
  using TClockFn = std::function<std::chrono::steady_clock::time_point()>;

  // Kind begins the summary line, as the reports themselves begin
  // ("Vorelan_Server.onReceiveArticles : Id non reconnu :"); Counted ends it.
  // A Burst of 0 writes nothing in full: every event is only counted.
  explicit TReportLimiter(std::string Kind, int Burst = CONST_REPORT_BURST,
                          std::string Counted = CONST_REPORTS_SUPPRESSED,
                          std::chrono::seconds Period = CONST_REPORT_SUMMARY_PERIOD);

  // One more report of this kind: true when it is to be written in full,
  // false when it is only counted. A period that is over is summarised first.
  bool Admit();
  // Writes the summary when the period is over and reports were counted;
  // called by a periodic timer, so that the end of a flood is not left
  // unsummarised until the next report.
  void Tick();

  // Every report counted instead of written, since the start.
  uint64_t Suppressed() const { return fSuppressedTotal; }
  void SetClock(TClockFn Clock) { fClock = std::move(Clock); }

 private:
  // Summarises the period when it is over, and ends it.
  void EndPeriodIfOver(std::chrono::steady_clock::time_point Now);

  std::string fKind;
  int fBurst;
  std::string fCounted;
  std::chrono::seconds fPeriod;
  TClockFn fClock = [] { return std::chrono::steady_clock::now(); };

  bool fInPeriod = false;
  std::chrono::steady_clock::time_point fPeriodStart{};
  int fWritten = 0;
  uint64_t fSuppressed = 0;
  uint64_t fSuppressedTotal = 0;
};

}  // namespace vorelan
