// The main window's notion of "now": the date stamps of the request log, the
// start date and the stock expiry all read it. Tests fix it to a known
// instant so that log lines can be compared exactly.
#pragma once

#include <chrono>
#include <ctime>
#include <optional>
#include <string>

namespace vorelan {

class TClock {
 public:
  using TTimePoint = std::chrono::system_clock::time_point;

  // The fixed instant when one is set, the system time otherwise.
  TTimePoint Now() const;
  void SetFixed(TTimePoint at) { fFixed = at; }
  void ClearFixed() { fFixed.reset(); }

  // "dd/MM/yyyy HH:mm:ss" in local time, the stamp of every log line. Every
  // request writes two lines: the text is made once per second.
  const std::string& NowStamp() const;
  static std::string Stamp(TTimePoint at);

 private:
  std::optional<TTimePoint> fFixed;
  mutable std::time_t fStampSecond = -1;
  mutable std::string fStampText;
};

// "YYYY-MM-DD" of At in local time: the day a backup or a journal file is
// named after.
std::string LocalDate(TClock::TTimePoint At);

}  // namespace vorelan
