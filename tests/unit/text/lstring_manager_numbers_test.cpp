// Decimal separators, text to number conversions and price rounding.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/support/message_capture.h"
#include "text/lstring_manager_unit.h"

namespace vorelan {
namespace {

// Every separator in the text is replaced, with no check that the text is a number.
TEST(DecimalSeparators, SwapOnlyTheSeparatorBytes) {
  EXPECT_EQ(SM->TransformePointEnVirgule("1.234.5,6"), "1,234,5,6");
  EXPECT_EQ(SM->TransformeVirguleEnPoint("1,5;a,b"), "1.5;a.b");
  EXPECT_EQ(SM->TransformePointEnVirgule(""), "");
}

// The result is 0 both for a real zero and for a failure, so only the error list separates them.
TEST(MyStrToFloat, ReadsEitherSeparatorAndReportsTheRest) {
  testing::MessageCapture capture;
  struct Case {
    std::string text;
    double expected;
  };
  const Case cases[] = {{"1.5", 1.5}, {"1,5", 1.5}, {"-0,25", -0.25}, {"0", 0}, {"12", 12}};
  for (const Case& c : cases) EXPECT_EQ(SM->MyStrToFloat(c.text), c.expected) << c.text;
  EXPECT_TRUE(capture.Errors().empty());

  EXPECT_EQ(SM->MyStrToFloat("1.234,5"), 0);
  EXPECT_EQ(SM->MyStrToFloat("abc"), 0);
  EXPECT_EQ(SM->MyStrToFloat(std::string(400, '9')), 0);  // beyond any double
  // Stops the test here if a report is lacking, since the next lines index into the list.
  ASSERT_EQ(capture.Errors().size(), 3u);
  // The message quotes the text after its points became commas, not as the caller passed it:
  // "1.234,5" appears as "1,234,5".
  EXPECT_EQ(capture.Errors()[0], "TStringManager.MyStrToFloat : 1,234,5 is not a real");
  EXPECT_EQ(capture.Errors()[1], "TStringManager.MyStrToFloat : abc is not a real");
  // Far too small is simply zero, not a failure.
  EXPECT_EQ(SM->MyStrToFloat("0," + std::string(400, '0') + "1"), 0);
  EXPECT_EQ(capture.Errors().size(), 3u);
}

// Failures go to the warnings, unlike those of MyStrToFloat, and again return 0. IsAInteger
// accepts longer numbers than this conversion can hold, so passing that check does not guarantee a
// result.
TEST(MyStrToInt, ConvertsThirtyTwoBitIntegersAndWarnsOtherwise) {
  testing::MessageCapture capture;
  EXPECT_EQ(SM->MyStrToInt("-5"), -5);
  EXPECT_EQ(SM->MyStrToInt("2147483647"), 2147483647);
  // Written as a subtraction because 2147483648 does not fit an int before the minus sign applies.
  EXPECT_EQ(SM->MyStrToInt("-2147483648"), -2147483647 - 1);
  EXPECT_TRUE(capture.Warnings().empty());

  EXPECT_EQ(SM->MyStrToInt("12a"), 0);
  EXPECT_EQ(SM->MyStrToInt("2147483648"), 0);  // past 32 bits
  EXPECT_EQ(SM->MyStrToInt("1,5"), 0);
  const std::vector<std::string> expected = {
      "TStringManager.MyStrToInt : 12a is not an integer",
      "TStringManager.MyStrToInt : 2147483648 is not an integer",
      "TStringManager.MyStrToInt : 1,5 is not an integer",
  };
  EXPECT_EQ(capture.Warnings(), expected);
  EXPECT_TRUE(capture.Errors().empty());
}

// Shared by the two formatting tests. The separator is the one wanted in the result, whichever the
// text uses; a negative number of decimals rounds to tens and beyond.
struct FormatCase {
  std::string text;
  char sep;
  int nbDec;
  std::string expected;
};

// The value is scaled by a power of ten, rounded to a whole number and scaled back: "1234,5" at -1
// becomes 123.45, then 123, then 1230. Trailing zeros are not written. Text that is not a number,
// or does not fit a double, keeps its digits and at most has its separator changed.
TEST(FormatRealString, RoundsTiesToEvenOnTheDoubleValue) {
  testing::MessageCapture capture;
  const FormatCase cases[] = {
      {"12,345", ',', 2, "12,34"},  // 1234.5 is a tie: even 1234
      {"2,675", ',', 2, "2,68"},    // 267.5 after scaling: even 268
      {"1,005", ',', 2, "1"},       // 100.49999...: down, written without decimals
      {"12,3456", ',', 2, "12,35"},
      {"12,5", ',', 2, "12,5"},  // few enough decimals: unchanged
      {"12.5", ',', 2, "12,5"},  // only the separator changes
      {"12", ',', 2, "12"},
      {"abc", ',', 2, "abc"},
      {"a.b", ',', 2, "a,b"},
      {"-2,675", ',', 2, "-2,68"},
      {"-0,001", ',', 2, "0"},  // no negative zero
      {"0,125", ',', 2, "0,12"},
      {"0,135", ',', 2, "0,14"},
      {"12,345", '.', 2, "12.34"},  // the caller's separator throughout
      {"1,55", ',', 1, "1,6"},
      {"1,45", ',', 0, "1"},
      {"2,5", ',', 0, "2"},
      {"3,5", ',', 0, "4"},
      {"1234,5", ',', -1, "1230"},
      {"0,0000123", ',', 6, "1,2E-5"},  // general format: exponent when tiny
      {"9999999999999999,5", ',', 0, "1E16"},
      {"123456789012345678901234567890,12", ',', 1, "1,23456789012346E29"},  // past 64 bits
      {std::string(400, '9') + ",5", ',', 0, std::string(400, '9') + ",5"},  // past a double
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(SM->FormatRealString(c.text, c.sep, c.nbDec), c.expected)
        << c.text << " / " << c.nbDec;
  }
  EXPECT_TRUE(capture.Errors().empty());
}

// Same rounding as FormatRealString, then zeros are added up to the number of decimals: "1,999"
// scales to 199.9, rounds to 200 and is written "2,00". Text that is not a number gets no padding.
// The last row shows the bound, 400 decimals in all: the 5 and 399 zeros.
TEST(FormatRealStringStrict, GivesExactlyTheDecimalsAsked) {
  testing::MessageCapture capture;
  const FormatCase cases[] = {
      {"12,5", ',', 2, "12,50"},
      {"12", ',', 2, "12,00"},
      {"12.3", ',', 2, "12,30"},
      {"12,345", ',', 2, "12,34"},
      {"1,999", ',', 2, "2,00"},
      {"12,50", ',', 2, "12,50"},
      {"abc", ',', 2, "abc"},
      {"-0,001", ',', 2, "0,00"},
      {"0", ',', 2, "0,00"},
      {"-7", ',', 3, "-7,000"},
      {"12,5", '.', 2, "12.50"},
      {"12", ',', 0, "12"},  // no decimal asked: stays whole
      {"12,4", ',', 0, "12"},
      {"1,5", ',', 100000, "1,5" + std::string(399, '0')},  // padding is bounded
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(SM->FormatRealStringStrict(c.text, c.sep, c.nbDec), c.expected)
        << c.text << " / " << c.nbDec;
  }
  // Text that cannot be read as a number is handed back silently, where MyStrToFloat would report
  // it.
  EXPECT_TRUE(capture.Errors().empty());
}

}  // namespace
}  // namespace vorelan
