// Keeps reports that outside datagrams can cause from flooding the trace: of
// each kind, a burst is written in full, and the rest are only counted and
// summarised in one trace line per period.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "log/ltrace_unit.h"

namespace vorelan {

// Reports of one kind written in full per period; enough to see what a
// misbehaving client sends, few enough that a flood costs next to nothing.
inline constexpr int CONST_REPORT_BURST = 10;
// How often the reports counted instead of written are summarised.
inline constexpr std::chrono::seconds CONST_REPORT_SUMMARY_PERIOD{60};
// The end of the summary line of reports counted instead of written.
inline constexpr const char* CONST_REPORTS_SUPPRESSED = "rapports de ce genre non écrits";

// How the reports of a kind are written, and so where their summary goes:
// errors reach stderr when no window shows them (headless, the service), so
// the summary of errors is printed there too; the summary of warnings and
// plain messages stays in the trace, as they do.
enum class TReportLevel { Mess, Warning, Error };

class TReportLimiter {
 public:
  using TClockFn = std::function<std::chrono::steady_clock::time_point()>;

  // Kind begins the summary line, as the reports themselves begin
  // ("Vorelan_Server.onReceiveArticles : Id non reconnu :"); Counted ends it.
  // A Burst of 0 writes nothing in full: every event is only counted.
  explicit TReportLimiter(std::string Kind, int Burst = CONST_REPORT_BURST,
                          std::string Counted = CONST_REPORTS_SUPPRESSED,
                          std::chrono::seconds Period = CONST_REPORT_SUMMARY_PERIOD,
                          TReportLevel Level = TReportLevel::Mess);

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
  TReportLevel fLevel;
  TClockFn fClock = [] { return std::chrono::steady_clock::now(); };

  bool fInPeriod = false;
  std::chrono::steady_clock::time_point fPeriodStart{};
  int fWritten = 0;
  uint64_t fSuppressed = 0;
  uint64_t fSuppressedTotal = 0;
};

// Every report that senders can cause at will, grouped: one limiter per kind
// (the fixed text the report begins with, never a client's value in it),
// made at the kind's first report. The reports are written through the
// message log M, as the unlimited ones are, and with the same bytes.
class TReportLimits {
 public:
  using TClockFn = TReportLimiter::TClockFn;

  // One more report of Kind, written at Level: true when it is to be written
  // in full. For a report whose text does not start with Kind as a value of
  // its own (Kind glued to a value, or after the program's name).
  // REQUIRES: Kind holds no outside value: each kind keeps its limiter for
  // the life of the set.
  bool Admit(TReportLevel Level, std::string_view Kind);

  // M->Error, M->Warning or M->Mess of Kind and Values (joined as the message
  // log joins them), within Kind's limit.
  template <class... Values>
  void Error(std::string_view Kind, const Values&... values) {
    if (Admit(TReportLevel::Error, Kind)) M->Error(Kind, values...);
  }
  template <class... Values>
  void Warning(std::string_view Kind, const Values&... values) {
    if (Admit(TReportLevel::Warning, Kind)) M->Warning(Kind, values...);
  }
  template <class... Values>
  void Mess(std::string_view Kind, const Values&... values) {
    if (Admit(TReportLevel::Mess, Kind)) M->Mess(Kind, values...);
  }

  // Summarises every kind whose period is over; called by a periodic timer.
  void Tick();
  // The clock of every limiter, those made later included (tests set their
  // own).
  void SetClock(TClockFn Clock);

  // Reports of Kind counted instead of written since the start.
  uint64_t Suppressed(std::string_view Kind) const;
  // The kinds reported so far.
  size_t Kinds() const { return fLimiters.size(); }

 private:
  std::map<std::string, TReportLimiter, std::less<>> fLimiters;
  TClockFn fClock;
};

}  // namespace vorelan
