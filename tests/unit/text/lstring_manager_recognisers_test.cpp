// Value recognisers, the CIP check digit and RegExMatch.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/message_capture.h"
#include "text/lstring_manager_unit.h"

namespace vorelan {
namespace {

using Recogniser = bool (TStringManager::*)(const std::string&) const;

// The name is kept beside the member pointer because a failure message could not show from the
// pointer which recogniser was called.
struct RecogniserCase {
  const char* name;
  Recogniser recognise;
  std::string text;
  bool expected;
};

// These check the shape of a text, not its meaning: "39/19/2999" passes IsADate although no such
// day exists, so MyStrToDate can still fail on an accepted text. The whole text must fit, which is
// why a trailing line feed or an inner space is enough to refuse a number.
TEST(Recognisers, AcceptOnlyTheWholeShape) {
  // Some limits show only by comparing rows. IsAInteger takes at most 18 characters, sign
  // included: 18 digits pass, but a minus leaves room for 17. This keeps accepted values within 64
  // bits. Leading zeros are refused there and accepted by IsAIntegerSerie. The invoice recognisers
  // differ by digit count and leading zero: "FA12345" is a plain number, while "FA012345" and
  // "FA123456", with six digits, are split invoices. A contact name may hold a digit but not start
  // with one, which a company name may.
  const RecogniserCase cases[] = {
      {"IsAReal", &TStringManager::IsAReal, "0", true},
      {"IsAReal", &TStringManager::IsAReal, "0,5", true},
      {"IsAReal", &TStringManager::IsAReal, "-0.5", true},
      {"IsAReal", &TStringManager::IsAReal, "12", true},
      {"IsAReal", &TStringManager::IsAReal, "-12,50", true},
      {"IsAReal", &TStringManager::IsAReal, "", false},
      {"IsAReal", &TStringManager::IsAReal, "-0", false},
      {"IsAReal", &TStringManager::IsAReal, "00", false},
      {"IsAReal", &TStringManager::IsAReal, "01", false},
      {"IsAReal", &TStringManager::IsAReal, ",5", false},
      {"IsAReal", &TStringManager::IsAReal, "5,", false},
      {"IsAReal", &TStringManager::IsAReal, "+5", false},
      {"IsAReal", &TStringManager::IsAReal, "1 000", false},
      {"IsAReal", &TStringManager::IsAReal, "1,2,3", false},
      {"IsAReal", &TStringManager::IsAReal, "1E5", false},
      {"IsAReal", &TStringManager::IsAReal, "12\n", false},  // "$" is the very end
      {"IsAInteger", &TStringManager::IsAInteger, "0", true},
      {"IsAInteger", &TStringManager::IsAInteger, "-5", true},
      {"IsAInteger", &TStringManager::IsAInteger, "123456789012345678", true},
      {"IsAInteger", &TStringManager::IsAInteger, "-12345678901234567", true},
      {"IsAInteger", &TStringManager::IsAInteger, "-123456789012345678", false},
      {"IsAInteger", &TStringManager::IsAInteger, "1234567890123456789", false},
      {"IsAInteger", &TStringManager::IsAInteger, "-0", false},
      {"IsAInteger", &TStringManager::IsAInteger, "007", false},
      {"IsAInteger", &TStringManager::IsAInteger, "+5", false},
      {"IsAInteger", &TStringManager::IsAInteger, "", false},
      {"IsAIntegerSerie", &TStringManager::IsAIntegerSerie, "007", true},
      {"IsAIntegerSerie", &TStringManager::IsAIntegerSerie, "", false},
      {"IsAIntegerSerie", &TStringManager::IsAIntegerSerie, "-1", false},
      {"IsADate", &TStringManager::IsADate, "31/12/2019", true},
      {"IsADate", &TStringManager::IsADate, "39/19/2999", true},
      {"IsADate", &TStringManager::IsADate, "1/1/2020", false},
      {"IsADate", &TStringManager::IsADate, "01-01-2020", false},
      {"IsADate", &TStringManager::IsADate, "01/01/20", false},
      {"IsADate", &TStringManager::IsADate, "01/01/3000", false},
      {"IsATelephoneNumber", &TStringManager::IsATelephoneNumber, "01 23 45 67 89", true},
      {"IsATelephoneNumber", &TStringManager::IsATelephoneNumber, "+33.1.23", true},
      {"IsATelephoneNumber", &TStringManager::IsATelephoneNumber, "12345", false},
      {"IsAnEmailAddress", &TStringManager::IsAnEmailAddress, "jean.dupont@pharma-x.fr", true},
      {"IsAnEmailAddress", &TStringManager::IsAnEmailAddress, "Jean@pharma.fr", false},
      {"IsAnEmailAddress", &TStringManager::IsAnEmailAddress, "a@b.fr", false},
      {"IsABoolean", &TStringManager::IsABoolean, "true", true},
      {"IsABoolean", &TStringManager::IsABoolean, "false", true},
      {"IsABoolean", &TStringManager::IsABoolean, "True", false},
      {"IsABoolean", &TStringManager::IsABoolean, "TRUE", false},
      {"IsABoolean", &TStringManager::IsABoolean, "1", false},
      {"IsABoolean", &TStringManager::IsABoolean, "", false},
      {"IsABoolean", &TStringManager::IsABoolean, "truefalse", false},
      {"IsAFactureNumber", &TStringManager::IsAFactureNumber, "FA12345", true},
      {"IsAFactureNumber", &TStringManager::IsAFactureNumber, "FA01234", false},
      {"IsAFactureFANumber", &TStringManager::IsAFactureFANumber, "FA012345", true},
      {"IsAFactureScissionNumber", &TStringManager::IsAFactureScissionNumber, "FA012345", true},
      {"IsAFactureScissionNumber", &TStringManager::IsAFactureScissionNumber, "FA123456", true},
      {"IsAFactureScissionNumber", &TStringManager::IsAFactureScissionNumber, "FA12345", false},
      {"IsAAvoirNumber", &TStringManager::IsAAvoirNumber, "AV123", true},
      {"IsAAvoirNumber", &TStringManager::IsAAvoirNumber, "AV12345", false},
      {"IsADevisNumber", &TStringManager::IsADevisNumber, "DE12345", true},
      {"IsADevisNumber", &TStringManager::IsADevisNumber, "DE123", false},
      {"IsADevisDENumber", &TStringManager::IsADevisDENumber, "DE012345", true},
      {"IsACorrectSocieteName", &TStringManager::IsACorrectSocieteName, "3M FRANCE", true},
      {"IsACorrectSocieteName", &TStringManager::IsACorrectSocieteName, "L'OR", true},
      {"IsACorrectSocieteName", &TStringManager::IsACorrectSocieteName, "ABC", false},
      {"IsACorrectSocieteName", &TStringManager::IsACorrectSocieteName, "Pharma", false},
      {"IsACorrectContactName", &TStringManager::IsACorrectContactName, "DUPONT 2", true},
      {"IsACorrectContactName", &TStringManager::IsACorrectContactName, "3M FRANCE", false},
      {"IsACorrectIdCEE", &TStringManager::IsACorrectIdCEE, "FR12345678901", true},
      {"IsACorrectIdCEE", &TStringManager::IsACorrectIdCEE, "FR1234567890", false},
      {"IsAEcheance", &TStringManager::IsAEcheance, "comptant", true},
      {"IsAEcheance", &TStringManager::IsAEcheance, "30jours", true},
      {"IsAEcheance", &TStringManager::IsAEcheance, "Comptant", false},
      {"IsAEcheance", &TStringManager::IsAEcheance, "30 jours", false},
  };
  for (const RecogniserCase& c : cases) {
    // The parentheses around the member access are required, because a call binds more tightly
    // than the ->* operator.
    EXPECT_EQ((SM->*c.recognise)(c.text), c.expected) << c.name << "(\"" << c.text << "\")";
  }
}

// Patterns work on bytes, so a letter range covers ASCII letters alone and an accented capital
// makes a company name fail. Switching to UTF-8 matching would change these results.
TEST(Recognisers, ByteModeTreatsMultiByteCharactersAsBytes) {
  // "É" is two bytes, neither of them a capital letter A to Z.
  EXPECT_FALSE(SM->IsACorrectSocieteName("ÉCOLE"));
  // Bytes that are not UTF-8 are ordinary bytes, neither a crash nor a match.
  EXPECT_FALSE(SM->IsAReal(std::string("1\xff", 2)));
  // Two points match because each byte counts as one; if the text were decoded, the single
  // character would not fill the pattern.
  EXPECT_TRUE(SM->RegExMatch("^..$", "\xc3\xa9"));  // one character, two bytes
}

// The sums in the rows come out with weights 2, 3, 4 and so on from the left, the last digit being
// left out. For "1234562" that is 2 + 6 + 12 + 20 + 30 + 42 = 112, and 112 mod 11 = 2, equal to
// the last digit. The 13-digit codes continue the weights up to 13. A remainder of 10 is brought
// to 0 by the second modulo, as the key has a single digit.
TEST(CipCheckDigit, LastDigitIsTheWeightedSumModuloElevenThenTen) {
  // A text has one expected value per length, since the two kinds share the calculation but never
  // the number of digits: 7 or 13 after trimming.
  struct Case {
    std::string text;
    bool cip7;
    bool cip13;
  };
  // The wrong-key rows repeat a good code with another last digit: "3400935955838" fails because
  // its sum, 454, calls for a 3. Seven zeros are accepted, as their sum of 0 gives the key 0.
  const Case cases[] = {
      {"1234562", true, false},                                     // sum 112, 112 mod 11 = 2
      {"1234561", false, false},       {" 1234562 ", true, false},  // trimmed first
      {"\t1234562\r\n", true, false},                               // control bytes too
      {"1234567890125", false, true},                               // sum 368, 368 mod 11 = 5
      {"1234567890124", false, false}, {"3400930000001", false, false},
      {"3400935955833", false, true},                             // sum 454, 454 mod 11 = 3
      {"3400935955838", false, false}, {"0000000", true, false},  // sum 0
      {"123456", false, false},        {"12345678", false, false},
      {"12345a2", false, false},       {"", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SM->IsACip7(c.text), c.cip7) << c.text;
    EXPECT_EQ(SM->IsACip13(c.text), c.cip13) << c.text;
    // IsACip has to agree with the two narrower checks on every row, so a change to one of them
    // must show here too.
    EXPECT_EQ(SM->IsACip(c.text), c.cip7 || c.cip13) << c.text;
  }
}

// The pattern may match anywhere in the subject, so a check of the whole text has to carry both
// "^" and "$". An empty pattern matches everything.
TEST(RegExMatch, SearchesAnywhereAndTreatsBadPatternsAsNoMatch) {
  testing::MessageCapture capture;
  struct Case {
    std::string regex;
    std::string subject;
    bool expected;
  };
  // The anchors hold for the whole subject, not for its lines, so a good line inside a longer text
  // does not pass. Patterns that do not compile give false like a plain mismatch.
  const Case cases[] = {
      {"RAN", "FRANCE", true},
      {"^RAN", "FRANCE", false},
      {"^FRANCE$", "FRANCE", true},
      {"^france$", "FRANCE", false},  // case-sensitive
      {"^A$", "B\nA", false},         // "^" only at the very start
      {"^.*X.*$", "a\r\nX", true},    // "." crosses line breaks
      {"(", "(", false},              // does not compile
      {"a{2,1}", "aa", false},
      {"(a)\\1", "aa", false},  // back-references are not offered
      {"", "anything", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SM->RegExMatch(c.regex, c.subject), c.expected) << c.regex << " / " << c.subject;
  }
  // A pattern that does not compile leaves no error either, so a caller cannot tell a mistyped
  // pattern from a text that does not match.
  EXPECT_TRUE(capture.Errors().empty());
}

// The final "!" makes the match fail after 5000 letters, which is what would drive a backtracking
// engine through all the ways of splitting them, a number that doubles with each letter. No time
// is measured, so a slow engine would show up as a test that hangs rather than as a failed
// expectation.
TEST(RegExMatch, RunsInLinearTimeOnPatternsThatBacktrackElsewhere) {
  // A classic catastrophic-backtracking pattern: bounded here whatever the input.
  const std::string subject = std::string(5000, 'a') + "!";
  EXPECT_FALSE(SM->RegExMatch("^(a+)+$", subject));
  // The same trap through alternation: each stretch of letters can be cut into ones and twos in
  // very many ways.
  EXPECT_FALSE(SM->RegExMatch("^(a|aa)*$", subject));
}

}  // namespace
}  // namespace vorelan
