// The report limiter: a burst per period written in full, the rest counted
// and summarised in one trace line when the period is over.
#include "log/lreport_limiter.h"

#include <gtest/gtest.h>

#include "tests/support/message_capture.h"

namespace vorelan {
namespace {

using namespace std::chrono_literals;

class ReportLimiterTest : public ::testing::Test {
 protected:
  // Admits Count reports; how many were to be written.
  int AdmitMany(TReportLimiter& Limiter, int Count) {
    int written = 0;
    for (int i = 0; i < Count; ++i) written += Limiter.Admit();
    return written;
  }
  void UseFakeClock(TReportLimiter& Limiter) {
    Limiter.SetClock([this] { return now; });
  }

  testing::MessageCapture capture;
  std::chrono::steady_clock::time_point now{};
};

TEST_F(ReportLimiterTest, ABurstIsWrittenTheRestCountedAndSummarisedOncePerPeriod) {
  TReportLimiter limiter("Kind :", 3);
  UseFakeClock(limiter);
  EXPECT_EQ(AdmitMany(limiter, 10), 3);
  limiter.Tick();
  EXPECT_EQ(capture.Trace().Count(), 0);  // the period is not over

  now += CONST_REPORT_SUMMARY_PERIOD;
  // The next report summarises the period it ends, then starts a new burst.
  EXPECT_TRUE(limiter.Admit());
  ASSERT_EQ(capture.Trace().Count(), 1);
  EXPECT_EQ(capture.Trace().Line(0), "Kind : 7 rapports de ce genre non écrits");
  EXPECT_EQ(AdmitMany(limiter, 4), 2);

  // The timer summarises the end of a flood, once.
  now += CONST_REPORT_SUMMARY_PERIOD;
  limiter.Tick();
  limiter.Tick();
  ASSERT_EQ(capture.Trace().Count(), 2);
  EXPECT_EQ(capture.Trace().Line(1), "Kind : 2 rapports de ce genre non écrits");
  EXPECT_EQ(limiter.Suppressed(), 9u);

  // A period without suppressed reports ends without a line.
  EXPECT_TRUE(limiter.Admit());
  now += 2 * CONST_REPORT_SUMMARY_PERIOD;
  limiter.Tick();
  EXPECT_EQ(capture.Trace().Count(), 2);
}

TEST_F(ReportLimiterTest, WithoutABurstEveryEventIsOnlyCounted) {
  TReportLimiter limiter("Refused :", 0, "datagrams dropped");
  UseFakeClock(limiter);
  EXPECT_EQ(AdmitMany(limiter, 5), 0);
  now += CONST_REPORT_SUMMARY_PERIOD - 1s;
  limiter.Tick();
  EXPECT_EQ(capture.Trace().Count(), 0);
  now += 1s;
  limiter.Tick();
  ASSERT_EQ(capture.Trace().Count(), 1);
  EXPECT_EQ(capture.Trace().Line(0), "Refused : 5 datagrams dropped");
}

// The set keeps one limiter per kind, made at its first report: each kind
// has its burst, whatever the others do, and its summary goes where its
// reports go (errors to stderr as well, headless).
TEST_F(ReportLimiterTest, EachKindOfTheSetHasItsOwnBurstAndItsSummaryGoesWhereItsReportsGo) {
  TReportLimits reports;
  // Set before any kind exists: the limiters made later take it.
  reports.SetClock([this] { return now; });
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < CONST_REPORT_BURST + 2; ++i) {
    reports.Error("Err :", i);
    reports.Warning("Warn :", "w");
    if (i < 3) reports.Mess("Mess :", "m");
    // A kind glued to its value, before a space of its own.
    if (reports.Admit(TReportLevel::Error, "Glued : ")) M->Error("Glued : " + std::to_string(i));
  }
  EXPECT_EQ(reports.Kinds(), 4u);
  EXPECT_EQ(reports.Suppressed("Err :"), 2u);
  EXPECT_EQ(reports.Suppressed("Mess :"), 0u);
  EXPECT_EQ(reports.Suppressed("None :"), 0u);
  EXPECT_EQ(capture.Errors().size(), size_t(2 * CONST_REPORT_BURST));
  EXPECT_EQ(capture.Errors()[2 * (CONST_REPORT_BURST - 1)], "Err : 9");
  EXPECT_EQ(capture.Errors().back(), "Glued : 9");
  EXPECT_EQ(capture.Warnings().size(), size_t(CONST_REPORT_BURST));
  EXPECT_EQ(capture.Trace().LastLine(), "Glued : 9");

  now += CONST_REPORT_SUMMARY_PERIOD;
  const int before = capture.Trace().Count();
  reports.Tick();
  const std::string printed = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(capture.Trace().Count(), before + 3);
  EXPECT_EQ(capture.Trace().Line(before), "Err : 2 rapports de ce genre non écrits");
  EXPECT_EQ(capture.Trace().Line(before + 1), "Glued : 2 rapports de ce genre non écrits");
  EXPECT_EQ(capture.Trace().Line(before + 2), "Warn : 2 rapports de ce genre non écrits");
  EXPECT_EQ(printed,
            "Err : 2 rapports de ce genre non écrits\n"
            "Glued : 2 rapports de ce genre non écrits\n");

  // A new period: a new burst of each kind.
  reports.Error("Err :", "again");
  EXPECT_EQ(capture.Errors().back(), "Err : again");
}

}  // namespace
}  // namespace vorelan
