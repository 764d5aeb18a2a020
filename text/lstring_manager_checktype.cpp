// Typed value checks: whether a text is a valid value of one of the simple
// value types, some of them looked up in the reference lists the program gave.
#include <string>

#include "log/ltrace_unit.h"
#include "text/lstring_manager_internal.h"
#include "text/lstring_manager_unit.h"

namespace vorelan {

namespace {

// Capitals only: a designation with a lower-case or accented letter is refused, not converted.
constexpr const char* CONST_DESIGNATION_CHARS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ -.'0123456789%/-+*(),";
// Counted in bytes, and inclusive: 53 passes, 54 does not.
constexpr size_t CONST_DESIGNATION_MAX_SIZE = 53;

std::string UpperAsciiLetters(const std::string& St) {
  std::string result = St;
  for (char& c : result) {
    // Only a to z change, whatever the locale; bytes of accented letters stay as they are, so
    // "crème" gives "CRèME".
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

// True when the list holds v as a whole entry, letters compared in capitals.
// No list source given: nothing is listed.
bool ListedIn(TReferenceLists* Lists, TReferenceList AList, const std::string& v) {
  if (Lists == nullptr) return false;
  // The value is not escaped: its "." or "*" act as pattern characters, as
  // the stored reference data has always been matched.
  return Lists->Lists(AList, "^" + UpperAsciiLetters(v) + "$");
}

// The real value of a text that passes IsAReal, without reporting anything.
double RealOf(const std::string& v) {
  double value = 0;
  // The result of the parse is not looked at. Callers therefore test IsAReal first, on the left of
  // an &&, and come here only with a text that is a real.
  toolkit_internal::ParseRealText(v, &value);
  return value;
}

// Lives for a single CheckType call. It joins the toolkit's own checks with the reference lists,
// and owns neither.
class TTypeChecker {
 public:
  TTypeChecker(const TStringManager& Toolkit, TReferenceLists* Lists)
      : SMx(Toolkit), fLists(Lists) {}

  // v has already lost its outer spaces. One case per type: the switch is the
  // table of types, and reads best whole.
  // NOLINTNEXTLINE(readability-function-size)
  bool Check(const std::string& v, TTypesSimples AType) const {
    // Compound types call Check again with simpler ones, and every such chain ends in a case that
    // makes no further call; keep it so when adding a type, or the recursion will not end. There
    // is no default label: a value without a case falls through to the final return and is
    // refused.
    switch (AType) {
      case tsUndefined: return false;
      case tsEmpty: return v.empty();
      case tsNotEmpty: return !v.empty();
      case tsDefault: return true;
      case tsInteger: return SMx.IsAInteger(v);
      case tsNotInteger: return !SMx.IsAInteger(v);
      case tsReal: return SMx.IsAReal(v);
      case tsNotReal: return !SMx.IsAReal(v);
      case tsBoolean: return SMx.IsABoolean(v);
      case tsString: return true;
      // The sign is read on the whole 64-bit value, so an integer beyond 32
      // bits keeps its sign instead of wrapping or turning into 0.
      case tsPositiveInteger: return SMx.IsAInteger(v) && IntegerOf(v) >= 0;
      // The && matters: IntegerOf is meant for texts that IsAInteger has accepted.
      case tsStrictlyPositiveInteger: return SMx.IsAInteger(v) && IntegerOf(v) > 0;
      // Zero is included here and in tsPositiveInteger, so "0" passes both; only the "strictly"
      // types leave it out.
      case tsNegativeInteger: return SMx.IsAInteger(v) && IntegerOf(v) <= 0;
      case tsIntegerOrEmpty: return SMx.IsAInteger(v) || v.empty();
      case tsIntegerSerie: return SMx.IsAIntegerSerie(v);
      case tsNotIntegerSerie: return !SMx.IsAIntegerSerie(v);
      case tsNotIntegerNotEmpty: return Check(v, tsNotInteger) && Check(v, tsNotEmpty);
      case tsNegativeIntegerOrEmpty: return Check(v, tsNegativeInteger) || Check(v, tsEmpty);
      case tsPositiveReal: return SMx.IsAReal(v) && RealOf(v) >= 0;
      case tsPositiveRealOrEmpty: return Check(v, tsEmpty) || Check(v, tsPositiveReal);
      case tsStrictlyPositiveReal: return SMx.IsAReal(v) && RealOf(v) > 0;
      case tsPseudoReal:
        // Besides any real, an integer followed by a bare decimal separator passes: the last
        // character is cut off and the rest must be an integer. The test for empty comes first
        // because back() is undefined on an empty string.
        return SMx.IsAReal(v) || (!v.empty() && v.back() == TStringManager::DecimalSeparator &&
                                  SMx.IsAInteger(v.substr(0, v.size() - 1)));
      case tsPseudoRealOrEmpty: return Check(v, tsPseudoReal) || v.empty();
      case tsRealBetterThanOne: return SMx.IsAReal(v) && RealOf(v) >= 1;
      case tsNegativeReal: return SMx.IsAReal(v) && RealOf(v) <= 0;
      case tsStrictlyNegativeReal: return SMx.IsAReal(v) && RealOf(v) < 0;
      // Compared as text, not as a number: "00" is not taken for zero here, and for the same
      // reason it passes tsNotZero below.
      case tsZeroOrEmpty: return v == "0" || Check(v, tsEmpty);
      case tsNotZero: return v != "0";
      // In effect this refuses just the reals above zero.
      case tsNegativeRealOrNotReal: return Check(v, tsNegativeReal) || Check(v, tsNotReal);
      // A plain negation, so a text that is no real at all, such as "abc", passes too.
      case tsRealNotBetterThanOne: return !Check(v, tsRealBetterThanOne);
      case tsPhoneNumberOrEmpty: return SMx.IsATelephoneNumber(v) || v.empty();
      case tsNotPhoneNumber: return !SMx.IsATelephoneNumber(v);
      case tsNotPhoneNumberNotEmpty: return !SMx.IsATelephoneNumber(v) && Check(v, tsNotEmpty);
      case tsEmailOrEmpty: return SMx.IsAnEmailAddress(v) || v.empty();
      case tsNotEmailNotEmpty: return !SMx.IsAnEmailAddress(v) && Check(v, tsNotEmpty);
      case tsCountryName: return ListedIn(fLists, rlPays, v);
      case tsCountryNameOrEmpty: return Check(v, tsCountryName) || Check(v, tsEmpty);
      case tsNotCountryNameNotEmpty: return !Check(v, tsCountryNameOrEmpty);
      // Without a list source no country is ever found, so every text passes this check and none
      // passes tsCountryName.
      case tsNotCountryName: return !Check(v, tsCountryName);
      case tsPaysWithFCFA: return ListedIn(fLists, rlPaysFCFA, v);
      case tsClientCode: return SMx.IsAIntegerSerie(v) && v.size() == 4;
      case tsNotClientCode: return !Check(v, tsClientCode);
      case tsNotClientCodeNotEmpty: return !Check(v, tsClientCode) && Check(v, tsNotEmpty);
      case tsClientCodeOrEmpty: return Check(v, tsClientCode) || Check(v, tsEmpty);
      case tsDate: return SMx.IsADate(v);
      case tsNotDate: return !SMx.IsADate(v);
      case tsCip: return SMx.IsACip(v);
      case tsNotCip: return !SMx.IsACip(v);
      // Without a list source nothing counts as a psychotrope, and this becomes the same as tsCip.
      case tsCipNotPsy: return Check(v, tsCip) && !Check(v, tsPsychotrope);
      case tsNotCipNotEmpty: return !Check(v, tsCip) && Check(v, tsNotEmpty);
      // The exact opposite of tsCipNotPsy: one of the two holds for any text, never both.
      case tsNotCipOrPsy: return !Check(v, tsCip) || Check(v, tsPsychotrope);
      case tsPsychotrope: return ListedIn(fLists, rlPsychotropes, v);
      case tsStupefiant: return ListedIn(fLists, rlStupefiants, v);
      case tsStupefiantOrEmpty: return Check(v, tsStupefiant) || Check(v, tsEmpty);
      case tsNotCipNotEmptyOrPsy:
        // Differs from tsNotCipOrPsy only for an empty text, which passes here only if the
        // psychotrope list itself matches it.
        return (!Check(v, tsCip) && !Check(v, tsEmpty)) || Check(v, tsPsychotrope);
      // The Cip check comes first, so the first character is looked at only in a text that passed
      // it.
      case tsPara: return Check(v, tsCip) && v[0] != '3';
      case tsFactureNumber: return SMx.IsAFactureNumber(v);
      case tsFactureAllTypesNumber:
        return SMx.IsAFactureNumber(v) || SMx.IsAFactureFANumber(v) ||
               SMx.IsAFactureScissionNumber(v);
      case tsFactureFANumber: return SMx.IsAFactureFANumber(v);
      case tsFactureScissionNumber: return SMx.IsAFactureScissionNumber(v);
      case tsFactureFANumberOrFactureScissionNumber:
        return Check(v, tsFactureFANumber) || Check(v, tsFactureScissionNumber);
      case tsNotFactureNumberAtAllOrEmpty:
        // Empty text has no test of its own: it passes as long as none of the three number checks
        // accepts it.
        return !Check(v, tsFactureNumber) && !Check(v, tsFactureFANumber) &&
               !Check(v, tsFactureScissionNumber);
      case tsNotFactureNumberNotEmpty: return !Check(v, tsFactureNumber) && Check(v, tsNotEmpty);
      case tsDevisNumber: return SMx.IsADevisNumber(v);
      case tsNotDevisNumberNotEmpty: return !Check(v, tsDevisNumber) && Check(v, tsNotEmpty);
      case tsDevisDENumber: return SMx.IsADevisDENumber(v);
      case tsAvoirNumber: return SMx.IsAAvoirNumber(v);
      case tsNotAvoirNumberNotEmpty: return !Check(v, tsAvoirNumber) && Check(v, tsNotEmpty);
      case tsSocieteName: return SMx.IsACorrectSocieteName(v);
      case tsNotSocieteName: return !SMx.IsACorrectSocieteName(v);
      case tsNotSocieteNameNotEmpty: return !SMx.IsACorrectSocieteName(v) && Check(v, tsNotEmpty);
      case tsContactName: return SMx.IsACorrectContactName(v);
      // An empty name is never a correct one, so "or empty" adds nothing.
      case tsNotContactName:
      case tsNotContactNameOrEmpty: return !SMx.IsACorrectContactName(v);
      case tsIdCEE: return SMx.IsACorrectIdCEE(v);
      case tsIdCEEOrEmpty: return SMx.IsACorrectIdCEE(v) || Check(v, tsEmpty);
      case tsNotIdCEE: return !SMx.IsACorrectIdCEE(v);
      case tsNotIdCEENotEmpty: return !SMx.IsACorrectIdCEE(v) && !Check(v, tsEmpty);
      case tsSpecificColorByExternalFunction:
        M->Mess("TMyStringGrid.CheckType: Analyse de ce type pas encore implémentée");
        return false;
      case tsEcheance: return SMx.IsAEcheance(v);
      case tsBarCode: return v.size() == 13;
      case tsDesignationCorrecte:
        // All conditions must hold: 1 to 53 bytes, unchanged by the character filter, no two
        // spaces in a row and no outer space. "ASPIRINE 500 MG" fits; with two spaces before "500"
        // it does not. Outer spaces in the caller's text do no harm, since CheckType has trimmed
        // them already.
        return !v.empty() && v.size() <= CONST_DESIGNATION_MAX_SIZE &&
               SMx.FilterOutCharacters(v, CONST_DESIGNATION_CHARS) == v &&
               v.find("  ") == std::string::npos && SMx.MonTrim(v, ' ') == v;
      case tsPrixCorrect:
        // The price must be above zero, hold no point, and come back unchanged when formatted with
        // a comma and 2 decimals. So "2,18" is kept, while "2,5" fails if it is written back as
        // "2,50".
        return !v.empty() && SMx.IsAReal(v) && Check(v, tsStrictlyPositiveReal) &&
               v.find('.') == std::string::npos && SMx.FormatRealString(v, ',', 2) == v;
    }
    return false;  // not a value of the enumeration
  }

 private:
  static int64_t IntegerOf(const std::string& v) { return toolkit_internal::ParseIntegerText(v); }

  // A reference, not a copy: the checker must not outlive the toolkit that created it.
  const TStringManager& SMx;
  // Not owned, and null when the program gave no lists; ListedIn tests for that before using it.
  TReferenceLists* fLists;
};

}  // namespace

bool TStringManager::CheckType(const std::string& AStr, TTypesSimples AType) const {
  // Trimming happens once, here, and every case relies on it: a text made only of spaces arrives
  // as "" and counts as empty. The checker and the trimmed text are temporaries that last until
  // Check has returned, so its references stay valid.
  return TTypeChecker(*this, fReferenceLists.get()).Check(MonTrim(AStr, ' '), AType);
}

}  // namespace vorelan
