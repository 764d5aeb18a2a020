/*
 * Tallies dropped datagrams per sender over a period that opens at the first drop, not on a fixed
 * schedule. A later drop or the timer closes it, writing one summary.
 */
#include "net/lrefused_senders.h"

#include "log/ltrace_unit.h"

namespace vorelan {

void TRefusedSenders::Admit(const std::string& Address) {
  const auto now = fClock();
  EndPeriodIfOver(now);
  if (!fInPeriod) {
    fInPeriod = true;
    fPeriodStart = now;
  }
  ++fTotal;
  for (TSender& sender : fNamed) {
    if (sender.Address == Address) {
      ++sender.Count;
      return;
    }
  }
  if (fNamed.size() < CONST_NAMED_SENDERS) {
    fNamed.push_back({Address, 1});
  } else {
    ++fOthers;
  }
}

void TRefusedSenders::Tick() { EndPeriodIfOver(fClock()); }

void TRefusedSenders::EndPeriodIfOver(std::chrono::steady_clock::time_point Now) {
  if (!fInPeriod || Now - fPeriodStart < fPeriod) return;
  // "... : 12 datagrams dropped, from 10.0.0.2 (5), 10.0.0.3 (4) and 3 from
  // other addresses"
  uint64_t dropped = fOthers;
  std::string from;
  for (const TSender& sender : fNamed) {
    dropped += sender.Count;
    from += (from.empty() ? "" : ", ") + sender.Address + " (" + std::to_string(sender.Count) + ")";
  }
  // Others are counted only once all the named places are taken, so names always precede this "
  // and ".
  if (fOthers > 0) from += " and " + std::to_string(fOthers) + " from other addresses";
  M->Mess(CONST_REFUSED_SENDERS_REPORT, dropped, "datagrams dropped, from " + from);
  M->SaveNewLines();
  // The next drop opens a new period with free named places; fTotal alone runs on.
  fInPeriod = false;
  fNamed.clear();
  fOthers = 0;
}

}  // namespace vorelan
