// CheckType for every family of simple types, and how the list look-ups ask
// their source.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/message_capture.h"
#include "tests/support/type_cases.h"
#include "text/lstring_manager_unit.h"

namespace vorelan {
namespace {

using testing::ExpectAll;

// Checks the verdicts of SM->CheckType through tables of text, type and expected answer, which
// ExpectAll runs. Most of the types depend on the text alone. The list types also ask a
// TReferenceLists source held by SM, and the last tests replace or leave out that source to see
// what it is asked and what follows without it. SM is shared between tests, so a test that sets a
// source must reset it to nullptr.
TEST(CheckType, TrimsSpacesAndChecksEmptiness) {
  // Lengths count after trimming: " ABC " has five characters but is judged as three and refused
  // as a company name, while " ABCD " passes with four.
  ExpectAll({
      {"  ", tsEmpty, true},
      {"", tsEmpty, true},
      {"x", tsEmpty, false},
      {" ", tsNotEmpty, false},
      {"\t", tsNotEmpty, true},  // only spaces are trimmed
      {"anything", tsDefault, true},
      {"", tsString, true},
      {"x", tsUndefined, false},
      {" 12 ", tsInteger, true},
      {" ABC ", tsSocieteName, false},
      {" ABCD ", tsSocieteName, true},
  });
}

TEST(CheckType, IntegersAndTheirSigns) {
  // Zero is both positive and negative; the strict type leaves it out. 99999999999 is past
  // 2147483647, so its sign cannot come from a 32-bit conversion. A serie takes digits alone:
  // "007" passes and "-7" does not.
  ExpectAll({
      {"12", tsInteger, true},
      {"1,5", tsInteger, false},
      {"1,5", tsNotInteger, true},
      {"0", tsPositiveInteger, true},
      {"-1", tsPositiveInteger, false},
      {"0", tsStrictlyPositiveInteger, false},
      {"7", tsStrictlyPositiveInteger, true},
      {"0", tsNegativeInteger, true},
      {"-7", tsNegativeInteger, true},
      {"7", tsNegativeInteger, false},
      // Beyond 32 bits the sign is still the text's own.
      {"99999999999", tsPositiveInteger, true},
      {"-99999999999", tsNegativeInteger, true},
      {"99999999999", tsNegativeInteger, false},
      {"", tsIntegerOrEmpty, true},
      {"a", tsIntegerOrEmpty, false},
      {"007", tsIntegerSerie, true},
      {"-7", tsNotIntegerSerie, true},
      {"", tsNotIntegerNotEmpty, false},
      {"a", tsNotIntegerNotEmpty, true},
      {"", tsNegativeIntegerOrEmpty, true},
      {"-3", tsNegativeIntegerOrEmpty, true},
      {"3", tsNegativeIntegerOrEmpty, false},
  });
}

TEST(CheckType, RealsAndTheirBounds) {
  testing::MessageCapture capture;
  // A pseudo real is a whole number with one trailing comma, so "12," passes but "12,5," and "12."
  // do not. The zero types compare the text itself: "0" is zero, while "0,0" and "00" are not. The
  // 400 nines exceed the largest double, about 1.8e308, and must still count as positive.
  ExpectAll({
      {"1.5", tsReal, true},
      {"1,5,", tsReal, false},
      {"x", tsNotReal, true},
      {"0", tsPositiveReal, true},
      {"-0,1", tsPositiveReal, false},
      {"", tsPositiveRealOrEmpty, true},
      {"2,5", tsPositiveRealOrEmpty, true},
      {"0", tsStrictlyPositiveReal, false},
      {"0,01", tsStrictlyPositiveReal, true},
      {"12,", tsPseudoReal, true},
      {"-3,", tsPseudoReal, true},
      {",", tsPseudoReal, false},
      {"12,5,", tsPseudoReal, false},
      {"12.", tsPseudoReal, false},
      {"", tsPseudoRealOrEmpty, true},
      {"1", tsRealBetterThanOne, true},
      {"0,99", tsRealBetterThanOne, false},
      {"0", tsNegativeReal, true},
      {"0,1", tsNegativeReal, false},
      {"0", tsStrictlyNegativeReal, false},
      {"-0,1", tsStrictlyNegativeReal, true},
      {"0", tsZeroOrEmpty, true},
      {"", tsZeroOrEmpty, true},
      {"0,0", tsZeroOrEmpty, false},
      {"0", tsNotZero, false},
      {"0,0", tsNotZero, true},
      {"00", tsNotZero, true},
      {"", tsNotZero, true},
      {"abc", tsNegativeRealOrNotReal, true},
      {"-2", tsNegativeRealOrNotReal, true},
      {"2", tsNegativeRealOrNotReal, false},
      {"abc", tsRealNotBetterThanOne, true},
      {"0,5", tsRealNotBetterThanOne, true},
      {"1", tsRealNotBetterThanOne, false},
      {std::string(400, '9'), tsStrictlyPositiveReal, true},  // past a double, still positive
  });
  // Covers the texts that are no number and the one too large for a double: these give a verdict,
  // not a message.
  EXPECT_TRUE(capture.Errors().empty());  // the checks report nothing
}

TEST(CheckType, ContactDetailsCodesAndDates) {
  // A client code has exactly four digits, so "42" and "00042" both fail. A date needs a
  // four-digit year. The bar code accepted here is 13 letters, while 12 digits are refused.
  // E-mail, due term and boolean are case-sensitive.
  ExpectAll({
      {"01 23 45 67 89", tsPhoneNumberOrEmpty, true},
      {"", tsPhoneNumberOrEmpty, true},
      {"12345", tsNotPhoneNumber, true},
      {"", tsNotPhoneNumberNotEmpty, false},
      {"abc", tsNotPhoneNumberNotEmpty, true},
      {"a@bc.fr", tsEmailOrEmpty, true},
      {"", tsEmailOrEmpty, true},
      {"A@bc.fr", tsNotEmailNotEmpty, true},
      {"", tsNotEmailNotEmpty, false},
      {"0042", tsClientCode, true},
      {"42", tsClientCode, false},
      {"00042", tsClientCode, false},
      {"42", tsNotClientCode, true},
      {"", tsNotClientCodeNotEmpty, false},
      {"", tsClientCodeOrEmpty, true},
      {"0042", tsClientCodeOrEmpty, true},
      {"31/12/2019", tsDate, true},
      {"31/12/19", tsNotDate, true},
      {"comptant", tsEcheance, true},
      {"Comptant", tsEcheance, false},
      {"ABCDEFGHIJKLM", tsBarCode, true},
      {"123456789012", tsBarCode, false},
      {"true", tsBoolean, true},
      {"TRUE", tsBoolean, false},
  });
}

TEST(CheckType, CipCodesWithoutTables) {
  // 1234562 and 1234561 differ in the last digit alone, so seven digits are not enough to make a
  // valid code. No list source is needed for these types.
  ExpectAll({
      {"1234562", tsCip, true},
      {"1234567890125", tsCip, true},
      {"1234561", tsCip, false},
      {"1234561", tsNotCip, true},
      {"", tsNotCipNotEmpty, false},
      {"abc", tsNotCipNotEmpty, true},
      {"1234562", tsPara, true},
      {"3400935955833", tsPara, false},
      {"", tsPara, false},
  });
}

TEST(CheckType, InvoiceQuoteAndCreditNoteNumbers) {
  // The number of digits after "FA" tells the kinds apart: five in FA12345, six with a leading 0
  // in FA012345, seven in FA0123456. tsFactureFANumberOrFactureScissionNumber takes the last two
  // and refuses the first. Four digits, as in FA1234, are none of them.
  ExpectAll({
      {"FA12345", tsFactureNumber, true},
      {"FA012345", tsFactureAllTypesNumber, true},
      {"FA0123456", tsFactureAllTypesNumber, true},
      {"FA012345", tsFactureFANumber, true},
      {"FA0123456", tsFactureScissionNumber, true},
      {"FA012345", tsFactureFANumberOrFactureScissionNumber, true},
      {"FA12345", tsFactureFANumberOrFactureScissionNumber, false},
      {"FA12345", tsNotFactureNumberAtAllOrEmpty, false},
      {"FA012345", tsNotFactureNumberAtAllOrEmpty, false},
      {"FA0123456", tsNotFactureNumberAtAllOrEmpty, false},
      {"", tsNotFactureNumberAtAllOrEmpty, true},
      {"FA1234", tsNotFactureNumberAtAllOrEmpty, true},
      {"", tsNotFactureNumberNotEmpty, false},
      {"FA1234", tsNotFactureNumberNotEmpty, true},
      {"DE1234", tsDevisNumber, true},
      {"DE123", tsNotDevisNumberNotEmpty, true},
      {"DE012345", tsDevisDENumber, true},
      {"AV123", tsAvoirNumber, true},
      {"AV12", tsNotAvoirNumberNotEmpty, true},
      {"", tsNotAvoirNumberNotEmpty, false},
  });
}

TEST(CheckType, NamesAndVatIdentifiers) {
  // A company name may hold digits, as "3M FRANCE" does, but "abcd" in lower case is refused.
  // Empty text passes tsNotContactNameOrEmpty and fails the types ending in NotEmpty.
  ExpectAll({
      {"3M FRANCE", tsSocieteName, true},
      {"abcd", tsNotSocieteName, true},
      {"", tsNotSocieteNameNotEmpty, false},
      {"abcd", tsNotSocieteNameNotEmpty, true},
      {"DUPONT", tsContactName, true},
      {"1234", tsNotContactName, true},
      {"", tsNotContactNameOrEmpty, true},
      {"DUPONT", tsNotContactNameOrEmpty, false},
      {"FR12345678901", tsIdCEE, true},
      {"", tsIdCEEOrEmpty, true},
      {"FR1", tsNotIdCEE, true},
      {"", tsNotIdCEENotEmpty, false},
      {"FR1", tsNotIdCEENotEmpty, true},
  });
}

TEST(CheckType, DesignationsAndPrices) {
  // The longest designation is 53 characters, and two spaces in a row are refused. The accented
  // literal is split because "C" is a hex digit and would be read as part of the \x89 escape. A
  // price needs a comma, at most two decimals and a value above zero.
  ExpectAll({
      {"PARACETAMOL 500MG CPR", tsDesignationCorrecte, true},
      {"SERUM 0,9% (10X5ML) +/-*'.", tsDesignationCorrecte, true},
      {"Paracetamol", tsDesignationCorrecte, false},
      {"A  B", tsDesignationCorrecte, false},
      {"", tsDesignationCorrecte, false},
      {std::string(53, 'A'), tsDesignationCorrecte, true},
      {std::string(54, 'A'), tsDesignationCorrecte, false},
      {"\xc3\x89"
       "COLE",
       tsDesignationCorrecte, false},  // an accented capital
      {"A;B", tsDesignationCorrecte, false},
      {"12,50", tsPrixCorrect, true},
      {"12,5", tsPrixCorrect, true},
      {"12", tsPrixCorrect, true},
      {"12.50", tsPrixCorrect, false},
      {"12,345", tsPrixCorrect, false},
      {"0", tsPrixCorrect, false},
      {"0,00", tsPrixCorrect, false},
      {"-1,00", tsPrixCorrect, false},
      {"", tsPrixCorrect, false},
  });
}

TEST(CheckType, ExternalColourTypeIsLoggedAndFalse) {
  testing::MessageCapture capture;
  EXPECT_FALSE(SM->CheckType("x", tsSpecificColorByExternalFunction));
  // Stops here if the trace is empty, since the next line reads its first entry.
  ASSERT_EQ(capture.Trace().Count(), 1);
  EXPECT_EQ(capture.Trace().Line(0),
            "TMyStringGrid.CheckType: Analyse de ce type pas encore implémentée");
  // The value just past the last type is refused as well. It is tried after the trace was checked,
  // so anything it logs does not disturb the count.
  EXPECT_FALSE(SM->CheckType("x", static_cast<TTypesSimples>(TTypesSimplesCount)));
}

// A list source that records what it is asked and lists what the test chose.
class RecordingLists : public TReferenceLists {
 public:
  // The vector belongs to the test, not to this object: SM owns the source and destroys it when it
  // is replaced, while the record of questions must still be readable afterwards.
  explicit RecordingLists(std::vector<std::string>* Asked) : fAsked(Asked) {}
  bool Lists(TReferenceList AList, const std::string& APattern) override {
    fAsked->push_back(std::to_string(static_cast<int>(AList)) + " " + APattern);
    // Two pairs are listed, so the other two look-ups of the test are answered false.
    return (AList == rlPays && APattern == "^FRANCE$") ||
           (AList == rlPsychotropes && APattern == "^3400935955833$");
  }

 private:
  std::vector<std::string>* fAsked;
};

TEST(CheckType, ListLookUpsAskTheGivenSourceWithAnAnchoredUpperCasePattern) {
  // Declared before the source is set, because the source writes into it through a pointer.
  std::vector<std::string> asked;
  SM->SetReferenceLists(std::make_unique<RecordingLists>(&asked));
  EXPECT_TRUE(SM->CheckType(" France ", tsCountryName));
  EXPECT_FALSE(SM->CheckType("france", tsPaysWithFCFA));
  EXPECT_TRUE(SM->CheckType("3400935955833", tsPsychotrope));
  EXPECT_FALSE(SM->CheckType("3400935955833", tsStupefiant));
  // Takes the source out before the vector it points to goes out of scope.
  SM->SetReferenceLists(nullptr);
  // One question per check, in call order. " France " was trimmed, upper-cased and put between "^"
  // and "$"; the number in front is the list asked.
  EXPECT_EQ(asked, (std::vector<std::string>{"0 ^FRANCE$", "1 ^FRANCE$", "2 ^3400935955833$",
                                             "3 ^3400935955833$"}));
}

// Without a source a look-up answers false and reports nothing, so the negated type is true even
// for "FRANCE". This relies on earlier tests having reset the source.
TEST(CheckType, WithoutASourceNoListHoldsAnything) {
  testing::MessageCapture capture;
  EXPECT_FALSE(SM->CheckType("FRANCE", tsCountryName));
  EXPECT_TRUE(SM->CheckType("FRANCE", tsNotCountryName));
  EXPECT_FALSE(SM->CheckType("3400930000001", tsStupefiant));
  EXPECT_TRUE(capture.Errors().empty());
}

}  // namespace
}  // namespace vorelan
