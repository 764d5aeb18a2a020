// Datagrams dropped because their sender is not among the AllowedClients:
// only counted as they come, and summarised in one trace line a period that
// names the first few senders with their counts and counts the rest. The
// administrator sees who knocks; a flood from forged addresses costs a few
// names of memory and one line.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "log/lreport_limiter.h"

namespace vorelan {

// The start of the summary line.
inline constexpr const char* CONST_REFUSED_SENDERS_REPORT =
    "TServerCommunicator.OnRe: expediteurs hors AllowedClients :";

class TRefusedSenders {
 public:
  // Senders named in one summary; the others are only counted.
  static constexpr size_t CONST_NAMED_SENDERS = 5;

  explicit TRefusedSenders(std::chrono::seconds Period = CONST_REPORT_SUMMARY_PERIOD)
      : fPeriod(Period) {}

  // One datagram from Address was dropped. A period that is over is
  // summarised first.
  void Admit(const std::string& Address);
  // Summarises the period when it is over; called by a periodic timer.
  void Tick();

  // Every datagram dropped since the start.
  uint64_t Total() const { return fTotal; }
  void SetClock(TReportLimiter::TClockFn Clock) { fClock = std::move(Clock); }

 private:
  struct TSender {
    std::string Address;
    uint64_t Count;
  };
  void EndPeriodIfOver(std::chrono::steady_clock::time_point Now);

  std::chrono::seconds fPeriod;
  TReportLimiter::TClockFn fClock = [] { return std::chrono::steady_clock::now(); };
  bool fInPeriod = false;
  std::chrono::steady_clock::time_point fPeriodStart{};
  // This period's first senders, in the order they came, and the count of
  // the datagrams of all the others.
  std::vector<TSender> fNamed;
  uint64_t fOthers = 0;
  uint64_t fTotal = 0;
};

}  // namespace vorelan
