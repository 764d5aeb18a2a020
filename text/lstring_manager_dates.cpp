// Dates: texts such as "jj/mm/aaaa" to day counts (0 = 30/12/1899) and back.
#include <cmath>
#include <cstdint>
#include <string>

#include "log/ltrace_unit.h"
#include "text/lstring_manager_internal.h"
#include "text/lstring_manager_unit.h"

namespace vorelan {

namespace {

// Days from 1 January 1970 of a proleptic Gregorian date (H. Hinnant's
// days_from_civil), valid for any year an int64 can carry here.
constexpr int64_t DaysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t* y, int* m, int* d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *y = yoe + era * 400 + (*m <= 2);
}

bool IsLeapYear(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int64_t y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeapYear(y) ? 29 : days[m - 1];
}

constexpr int64_t kDayZero = DaysFromCivil(1899, 12, 30);

std::string TwoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

}  // namespace

namespace toolkit_internal {

bool EncodeDate(int64_t Year, int Month, int Day, TDateTime* Result) {
  *Result = 0;
  if (Month < 1 || Month > 12 || Day < 1 || Day > DaysInMonth(Year, Month)) return false;
  *Result = static_cast<TDateTime>(DaysFromCivil(Year, Month, Day) - kDayZero);
  return true;
}

bool DecodeDateText(const std::string& TheDate, const std::string& TheFormat, TDateTime* Result) {
  *Result = 0;
  const int yearAt = SM->MyStrPos("aaaa", TheFormat);
  const int monthAt = SM->MyStrPos("mm", TheFormat);
  const int dayAt = SM->MyStrPos("jj", TheFormat);
  const std::string yearText = SM->MyStrCopy(TheDate, yearAt, yearAt + 3);
  const std::string monthText = SM->MyStrCopy(TheDate, monthAt, monthAt + 1);
  const std::string dayText = SM->MyStrCopy(TheDate, dayAt, dayAt + 1);
  if (!SM->IsAIntegerSerie(yearText) || !SM->IsAIntegerSerie(monthText) ||
      !SM->IsAIntegerSerie(dayText)) {
    return false;
  }
  // At most four digits each, so the values fit.
  const int64_t year = std::stoll(yearText);
  const int month = std::stoi(monthText);
  const int day = std::stoi(dayText);
  if (year < 1 || year > 1000000 || month < 1 || month > 12 || day < 1 || day > 31) return false;
  // 31/02 and the like name no day: refused like any other bad date.
  return EncodeDate(year, month, day, Result);
}

}  // namespace toolkit_internal

TDateTime TStringManager::MyStrToDate(const std::string& TheDate,
                                      const std::string& TheFormat) const {
  TDateTime result = 0;
  if (toolkit_internal::DecodeDateText(TheDate, TheFormat, &result)) return result;
  M->Error("erreur encodage date : ", TheDate);
  return 0;
}

std::string TStringManager::MyDateToStr(TDateTime TheDate, const std::string& TheFormat) const {
  // The whole days; the time of day plays no part. A value that is no day
  // count at all (infinite, not a number, beyond any calendar) gives no text.
  if (!std::isfinite(TheDate) || std::fabs(TheDate) > 1e12) return "";
  int64_t year = 0;
  int month = 0;
  int day = 0;
  CivilFromDays(static_cast<int64_t>(std::trunc(TheDate)) + kDayZero, &year, &month, &day);
  std::string result = MyReplace(TheFormat, "aaaa", std::to_string(year));
  result = MyReplace(result, "mm", TwoDigits(month));
  return MyReplace(result, "jj", TwoDigits(day));
}

}  // namespace vorelan
