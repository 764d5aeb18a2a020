// The comparison by detected kind and the similarity score.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/message_capture.h"
#include "text/lstring_manager_unit.h"

namespace vorelan {
namespace {

int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

TEST(CompareStringsWithTypeDetection, OrdersByTheKindBothTextsShare) {
  testing::MessageCapture capture;
  struct Case {
    std::string a;
    std::string b;
    int expected;
  };
  const Case cases[] = {
      {"abc", "abc", 0},
      {"9", "10", -1},  // integers
      {"-5", "3", -1},
      {"123456789012345678", "123456789012345677", 1},  // 64-bit values
      {"9,5", "10", -1},                                // reals
      {"1,0", "1.0", 0},
      {"1", "1,0", 0},
      {"AV123", "AV1000", -1},  // credit notes by number
      {"DE10000", "DE9999", 1},
      {"FA012345", "FA0123456", -1},    // split invoices
      {"02/01/2020", "31/12/2019", 1},  // dates
      {"00/01/2020", "00/02/2020", 0},  // no day: both 0, silently
      {"10", "abc", -1},                // different kinds: byte order
      {"abc", "abcd", -1},
      {"", "a", -1},
      {"\xff", "a", 1},  // bytes compare unsigned
      {"AV123", "DE1234", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Sign(SM->CompareStringsWithTypeDetection(c.a, c.b)), c.expected)
        << c.a << " / " << c.b;
    EXPECT_EQ(Sign(SM->CompareStringsWithTypeDetection(c.b, c.a)), -c.expected)
        << c.b << " / " << c.a;
  }
  // Sorting tables calls this constantly: it never reports.
  EXPECT_TRUE(capture.Errors().empty());
  EXPECT_EQ(capture.Trace().Count(), 0);
}

TEST(CompareStrWithBeginsBy, EqualWhenOneNonEmptyTextBeginsTheOther) {
  struct Case {
    std::string a;
    std::string b;
    int expected;
  };
  const Case cases[] = {
      {"FRANCE", "FRAN", 0}, {"FRAN", "FRANCE", 0},
      {"ABC", "A", 0},       {"", "ABC", -1},  // an empty text begins nothing
      {"ABC", "ABXY", -1},   {"9", "10", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Sign(SM->CompareStrWithBeginsBy(c.a, c.b)), c.expected) << c.a << " / " << c.b;
  }
}

TEST(Distance, ScoresTheGreedyNonCrossingPairs) {
  struct Case {
    std::string a;
    std::string b;
    double expected;
  };
  const Case cases[] = {
      {"ABC", "ACB", 200.0 * 2 / 6},  // 66.67
      {"ab", "ba", 50},
      {"CHAT", "CHIEN", 200.0 * 2 / 9},  // 44.44
      {"FRANCE", "FRANCE", 100},
      {"", "", 100},
      {"ABC", "", 0},
      {"", "ABC", 0},
      {"abc", "xyz", 0},
      {"aaa", "a", 50},
      {"ALLEMAGNE", "ALGERIE", 200.0 * 4 / 16},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(SM->Distance(c.a, c.b), c.expected, 1e-9) << c.a << " / " << c.b;
  }
}

TEST(Distance, StaysQuickOnLongRepetitiveTexts) {
  // Every byte pairs with every other: the worst case for the pairing.
  const std::string longText(5000, 'a');
  EXPECT_NEAR(SM->Distance(longText, longText), 100, 1e-9);
}

}  // namespace
}  // namespace vorelan
