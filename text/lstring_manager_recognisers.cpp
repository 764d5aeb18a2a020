// Value recognisers: each says whether a whole text has the shape of one kind
// of business value. Every pattern is compiled once, on first use, and kept.
#include <string>

#include "text/lregexp_matcher.h"
#include "text/lstring_manager_unit.h"

namespace vorelan {

namespace {

// Trims spaces and control bytes (up to 32) at both ends.
std::string TrimControlAndSpaces(const std::string& St) {
  // The two bounds close in and stop where they meet, so a text of blanks alone gives "". The
  // unsigned casts keep bytes above 127 from reading as negative and being trimmed.
  size_t first = 0;
  size_t last = St.size();
  while (first < last && static_cast<unsigned char>(St[first]) <= 32) ++first;
  while (last > first && static_cast<unsigned char>(St[last - 1]) <= 32) --last;
  return St.substr(first, last - first);
}

// A CIP code of Length digits whose last digit is the check digit of the
// others: the sum of d(k) * (k + 1), modulo 11, then modulo 10.
bool IsACipOfLength(const TStringManager& Toolkit, const std::string& St, size_t Length) {
  const std::string code = TrimControlAndSpaces(St);
  // Must come before the sum, which takes each byte as a digit and reads up to Length of them.
  if (code.size() != Length || !Toolkit.IsAIntegerSerie(code)) return false;
  int sum = 0;
  // The weights start at 2: for "123456" the sum is 2 + 6 + 12 + 20 + 30 + 42 = 112.
  for (size_t k = 1; k < Length; ++k) sum += (code[k - 1] - '0') * static_cast<int>(k + 1);
  // 112 modulo 11 is 2, so "1234562" passes. The second modulo turns a remainder of 10 into 0, as
  // the check has a single digit.
  return (sum % 11) % 10 == code[Length - 1] - '0';
}

}  // namespace

// Checks the shape only: "39/19/2024" passes here, and it is DecodeDateText that refuses days
// missing from the calendar.
bool TStringManager::IsADate(const std::string& St) const {
  static const TRegExpMatcher DateRegExp("^[0-3][0-9]/[0-1][0-9]/[1-2][0-9]{3}$");
  return DateRegExp.Search(St);
}

// Accepts "-0,5", "0" and "12.50", but not "007", "-0" or "1,". Every text that passes IsAInteger
// passes here too, so a caller telling them apart must try the integer first, as
// CompareStringsWithTypeDetection does.
bool TStringManager::IsAReal(const std::string& St) const {
  static const TRegExpMatcher RealRegExp(
      "^-?0[\\.\\,][0-9]+$|^0$|^-?[1-9][0-9]*([\\.\\,][0-9]+)?$");
  return RealRegExp.Search(St);
}

bool TStringManager::IsAInteger(const std::string& St) const {
  static const TRegExpMatcher IntegerRegExp("^0$|^-?[1-9][0-9]*$");
  // At most 18 bytes, so that every accepted integer fits 64 bits.
  return St.size() <= 18 && IntegerRegExp.Search(St);
}

// Unlike IsAInteger, this takes leading zeros and any length, so a caller that converts the digits
// must bound their number itself, as DecodeDateText does.
bool TStringManager::IsAIntegerSerie(const std::string& St) const {
  static const TRegExpMatcher IntegerSerieRegExp("^[0-9]+$");
  return IntegerSerieRegExp.Search(St);
}

bool TStringManager::IsAnEmailAddress(const std::string& St) const {
  static const TRegExpMatcher EmailAddressRegExp("^[a-z0-9._-]+@[a-z0-9._-]{2,}\\.[a-z]{2,4}$");
  return EmailAddressRegExp.Search(St);
}

// Spaces and dots count towards the six characters required after the optional "+".
bool TStringManager::IsATelephoneNumber(const std::string& St) const {
  static const TRegExpMatcher TelephoneRegExp("^\\+?[ \\.0-9]{6}[ \\.0-9]*$");
  return TelephoneRegExp.Search(St);
}

bool TStringManager::IsACip(const std::string& St) const { return IsACip7(St) || IsACip13(St); }

bool TStringManager::IsACip7(const std::string& St) const { return IsACipOfLength(*this, St, 7); }

bool TStringManager::IsACip13(const std::string& St) const { return IsACipOfLength(*this, St, 13); }

bool TStringManager::IsAFactureNumber(const std::string& St) const {
  static const TRegExpMatcher FactureRegExp("^FA[1-9][0-9]{4}$");
  return FactureRegExp.Search(St);
}

bool TStringManager::IsAFactureFANumber(const std::string& St) const {
  static const TRegExpMatcher FactureFARegExp("^FA0[0-9]{5}$");
  return FactureFARegExp.Search(St);
}

// Overlaps IsAFactureFANumber: "FA012345" passes both, so passing here does not exclude the other
// kind.
bool TStringManager::IsAFactureScissionNumber(const std::string& St) const {
  static const TRegExpMatcher FactureScissionRegExp("^FA0?[0-9]{6}$");
  return FactureScissionRegExp.Search(St);
}

bool TStringManager::IsAAvoirNumber(const std::string& St) const {
  static const TRegExpMatcher AvoirRegExp("^AV[0-9]{3}[0-9]?$");
  return AvoirRegExp.Search(St);
}

bool TStringManager::IsADevisNumber(const std::string& St) const {
  static const TRegExpMatcher DevisRegExp("^DE[0-9]{4}[0-9]?$");
  return DevisRegExp.Search(St);
}

// Six digits starting with 0, where IsADevisNumber takes four or five, so no text passes both.
bool TStringManager::IsADevisDENumber(const std::string& St) const {
  static const TRegExpMatcher DevisDERegExp("^DE0[0-9]{5}$");
  return DevisDERegExp.Search(St);
}

bool TStringManager::IsABoolean(const std::string& St) const {
  static const TRegExpMatcher BooleanRegExp("^true$|^false$");
  return BooleanRegExp.Search(St);
}

bool TStringManager::IsACorrectSocieteName(const std::string& St) const {
  static const TRegExpMatcher SocieteRegExp("^[ A-Z0-9\\-\\.']{4}[ A-Z0-9\\-\\.']*$");
  return SocieteRegExp.Search(St);
}

// The first four characters may not be digits, unlike in IsACorrectSocieteName: "R2D2" passes
// there but not here.
bool TStringManager::IsACorrectContactName(const std::string& St) const {
  static const TRegExpMatcher ContactRegExp("^[ A-Z\\-\\.']{4}[ A-Z0-9\\-\\.']*$");
  return ContactRegExp.Search(St);
}

bool TStringManager::IsACorrectIdCEE(const std::string& St) const {
  static const TRegExpMatcher IdCEERegExp("^[A-Z]{2}[0-9]{11}$");
  return IdCEERegExp.Search(St);
}

bool TStringManager::IsAEcheance(const std::string& AEcheance) const {
  return AEcheance == "comptant" || AEcheance == "30jours";
}

// The matcher is built on each call because the pattern changes with the caller; a static one
// would keep the first Regex for all later calls.
bool TStringManager::RegExMatch(const std::string& Regex, const std::string& Subject) const {
  const TRegExpMatcher matcher(Regex);
  return matcher.Search(Subject);
}

}  // namespace vorelan
