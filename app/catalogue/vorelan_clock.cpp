/*
 * Turns an instant, the system time or the fixed one, into local-time text for log stamps and
 * dated names. NowStamp keeps its last text and calls Stamp again only when the second has
 * changed.
 */
#include "app/catalogue/vorelan_clock.h"

#include <cstdio>
#include <ctime>

#include "platform/os/local_time.h"

namespace vorelan {

TClock::TTimePoint TClock::Now() const {
  return fFixed ? *fFixed : std::chrono::system_clock::now();
}

// The reference is to the cached member, so a later call in another second changes the text the
// caller sees.
const std::string& TClock::NowStamp() const {
  const TTimePoint now = Now();
  const std::time_t second = std::chrono::system_clock::to_time_t(now);
  // Testing for a difference, not for a later time, also renews the text when the clock is fixed
  // to an earlier instant.
  if (second != fStampSecond) {
    fStampText = Stamp(now);
    fStampSecond = second;
  }
  return fStampText;
}

std::string TClock::Stamp(TTimePoint at) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
  const std::tm local = LocalTime(seconds);
  char text[64];
  // tm_mon counts from 0 and tm_year from 1900: months 2 and year 124 give "03/2024".
  std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", local.tm_mday, local.tm_mon + 1,
                local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

std::string LocalDate(TClock::TTimePoint At) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(At);
  const std::tm local = LocalTime(seconds);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday);
  return text;
}

}  // namespace vorelan
