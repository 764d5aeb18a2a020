// Dates as day counts (0 = 30/12/1899) and back to text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "log/ltrace_unit.h"
#include "tests/support/message_capture.h"
#include "text/lstring_manager_unit.h"

namespace vorelan {
namespace {

// Day counts are exact whole doubles, so EXPECT_EQ can compare them. The format decides where each
// token is read, and text past its end is ignored: "01/01/2020 extra" still gives 43831.
TEST(MyStrToDate, ReadsTheTokensWhereTheFormatPlacesThem) {
  testing::MessageCapture capture;
  struct Case {
    std::string date;
    std::string format;
    TDateTime expected;
  };
  const Case cases[] = {
      {"30/12/1899", "jj/mm/aaaa", 0},     {"31/12/1899", "jj/mm/aaaa", 1},
      {"01/01/1900", "jj/mm/aaaa", 2},     {"31/12/2019", "jj/mm/aaaa", 43830},
      {"29/02/2020", "jj/mm/aaaa", 43890}, {"01/01/0001", "jj/mm/aaaa", -693593},
      {"2020-01-01", "aaaa-mm-jj", 43831}, {"01/01/2020 extra", "jj/mm/aaaa", 43831},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SM->MyStrToDate(c.date, c.format), c.expected) << c.date;
  }
  EXPECT_TRUE(capture.Errors().empty());
}

// A failed reading returns 0, which is also the valid count of 30/12/1899, so the error report is
// what tells the two apart.
TEST(MyStrToDate, ReportsTextsThatNameNoDay) {
  const std::string cases[] = {
      "00/01/2020", "01/13/2020", "32/01/2020", "01/01/0000", "1/1/2020", "",
      "31/02/2020",  // passes the digit checks but names no calendar day
      "29/02/2019", "31/04/2020", "ab/cd/efgh",
  };
  for (const std::string& date : cases) {
    // A fresh capture per date keeps the count at exactly one report for that date.
    testing::MessageCapture capture;
    EXPECT_EQ(SM->MyStrToDate(date, "jj/mm/aaaa"), 0) << date;
    ASSERT_EQ(capture.Errors().size(), 1u) << date;
    // Two values of one report: the message, then the offending text.
    EXPECT_EQ(capture.Errors()[0], TMessenger::Join({"erreur encodage date : ", date}));
  }
}

// Repeated tokens are each filled in, and a date that is not finite gives an empty text instead of
// a made-up day.
TEST(MyDateToStr, WritesYearMonthAndDayIntoTheFormat) {
  struct Case {
    TDateTime date;
    std::string format;
    std::string expected;
  };
  const Case cases[] = {
      {45356, "jj/mm/aaaa", "05/03/2024"},
      {43831, "aaaa-mm-jj", "2020-01-01"},
      {43831.75, "jj/mm/aaaa", "01/01/2020"},  // the time of day plays no part
      {0, "jj/mm/aaaa", "30/12/1899"},
      {-1, "jj/mm/aaaa", "29/12/1899"},
      {43831, "jj jj", "01 01"},
      {43831, "", ""},
      {std::numeric_limits<double>::quiet_NaN(), "jj/mm/aaaa", ""},
      {std::numeric_limits<double>::infinity(), "jj/mm/aaaa", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(SM->MyDateToStr(c.date, c.format), c.expected);
}

// Runs from 43830 (31/12/2019) to 44196 (31/12/2020): the 366 days of 2020 plus the day before, so
// 29 February and both year ends are crossed.
TEST(Dates, RoundTripEveryDayOfALeapYear) {
  for (TDateTime day = 43830; day < 43830 + 367; ++day) {
    EXPECT_EQ(SM->MyStrToDate(SM->MyDateToStr(day, "jj/mm/aaaa"), "jj/mm/aaaa"), day);
  }
}

}  // namespace
}  // namespace vorelan
