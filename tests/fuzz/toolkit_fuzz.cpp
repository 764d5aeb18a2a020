// Fuzzes the text toolkit SM with two texts: A, the input's first line, and
// B, the rest. Every check runs on every input.
//
// Invariants:
// - fields: counting, splitting and joining agree (the fields of a text,
//   joined with their separator, give it back, with or without escapes and
//   regrouped in lines); trimming removes separators only at the ends;
// - escaping ".-=" and unescaping give the text back; searching, copying,
//   replacing, truncating, filtering and cutting agree with the text;
// - numbers: an integer is a real; a real converts without an error and to
//   its value, anything else to 0 with a report; formatting to N decimals is
//   idempotent and stays within half a unit of the N-th decimal;
// - dates: a date that converts writes back to a text that converts to the
//   same date, and a conversion fails (0) exactly when it reports; any date
//   value and format is written without fault;
// - comparisons are reflexive and antisymmetric; similarity stays within 0
//   to 100, 100 for equal texts, 0 against the empty text;
// - a pattern quoting a text matches it exactly;
// - text XML can hold: what comes before the first byte XML cannot hold is
//   storable; a storable text put before another moves that other's first
//   bad byte by its length and no more;
// - CheckType: outer spaces change nothing; the "Not", "OrEmpty" and
//   "NotEmpty" variants are the negation, union and intersection they name;
//   the stricter types imply the wider ones; the reference look-ups ask the
//   list of their type for "^" + the upper-cased value + "$".
#include <re2/re2.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/fuzz/fuzz_support.h"
#include "text/lstring_manager_unit.h"

namespace vorelan::fuzz {
namespace {

TQuietLog& Log() { return TQuietLog::Get(); }

std::string Join(const std::vector<std::string>& Parts, char Sep) {
  std::string joined;
  for (size_t i = 0; i < Parts.size(); ++i) {
    if (i > 0) joined += Sep;
    joined += Parts[i];
  }
  return joined;
}

void CheckFields(const std::string& T, char Sep) {
  const int n = SM->FieldCount(T, Sep);
  FUZZ_CHECK(T.empty() ? n == 0 : n == 1 + static_cast<int>(std::count(T.begin(), T.end(), Sep)), n,
             " fields");
  std::vector<std::string> fields;
  for (int i = 1; i <= n; ++i) fields.push_back(SM->GetField(T, i, Sep));
  FUZZ_CHECK(Join(fields, Sep) == T, "the fields joined differ from the text");
  FUZZ_CHECK(SM->GetField(T, 0, Sep).empty() && SM->GetField(T, n + 1, Sep).empty(),
             "a field outside the text");

  // With escapes: a separator right after a backslash does not separate.
  int escaped = T.empty() ? 0 : 1;
  for (size_t i = 0; i < T.size(); ++i) {
    if (T[i] == Sep && (i == 0 || T[i - 1] != '\\')) ++escaped;
  }
  std::vector<std::string> escapedFields;
  for (int i = 1; i <= escaped; ++i)
    escapedFields.push_back(SM->GetFieldWithEscapeChars(T, i, Sep));
  FUZZ_CHECK(Join(escapedFields, Sep) == T, "the escaped fields joined differ from the text");

  for (int perLine = 1; perLine <= 3; ++perLine) {
    std::vector<std::string> lines;
    SM->FieldsToStringList(T, Sep, &lines, perLine);
    FUZZ_CHECK(T.empty() ? lines.empty() : Join(lines, Sep) == T, "lines of ", perLine,
               " fields joined differ from the text");
    for (const std::string& line : lines) {
      FUZZ_CHECK(SM->FieldCount(line, Sep) <= perLine, "a line of more than ", perLine, " fields");
    }
  }

  const std::string trimmed = SM->MonTrim(T, Sep);
  const size_t first = T.find_first_not_of(Sep);
  FUZZ_CHECK(trimmed == (first == std::string::npos
                             ? std::string()
                             : T.substr(first, T.find_last_not_of(Sep) - first + 1)),
             "MonTrim removed more than the separators at the ends");
}

void CheckPrimitives(const std::string& A, const std::string& B) {
  const std::string escaped = SM->EscapeChars(A, ".-=");
  FUZZ_CHECK(SM->UnescapeChars(escaped, ".-=") == A, "unescaping [", escaped,
             "] does not give back [", A, "]");

  const int at = SM->MyStrPos(B, A);
  const size_t found = B.empty() ? std::string::npos : A.find(B);
  FUZZ_CHECK(at == (found == std::string::npos ? 0 : static_cast<int>(found) + 1), "MyStrPos ", at);
  if (at > 0) FUZZ_CHECK(SM->MyStrCopy(A, at, at + static_cast<int>(B.size()) - 1) == B, "copy");
  FUZZ_CHECK(SM->MyStrCopy(A, 1, static_cast<int>(A.size())) == A, "the whole copy");
  if (at == 0) FUZZ_CHECK(SM->MyReplace(A, B, "x") == A, "a replacement of an absent text");
  FUZZ_CHECK(SM->MyReplace(A, B, B) == A, "replacing a text by itself");

  FUZZ_CHECK(SM->InvertString(SM->InvertString(A)) == A, "inverting twice");
  if (!A.empty()) {
    FUZZ_CHECK(SM->BeginsBy(A + B, A) && SM->EndsBy(B + A, A), "a text begins and ends itself");
  }
  const int size = static_cast<int>(B.size() % 8);
  const std::string truncated = SM->TruncateString(A, size, "..");
  FUZZ_CHECK(
      static_cast<int>(A.size()) > size ? truncated == A.substr(0, size) + ".." : truncated == A,
      "truncation");
  const std::string filtered = SM->FilterOutCharacters(A, B);
  FUZZ_CHECK(filtered.find_first_not_of(B) == std::string::npos || B.empty() == filtered.empty(),
             "a byte kept that is not accepted");
  FUZZ_CHECK(SM->FilterOutCharacters(filtered, B) == filtered, "filtering twice");
  FUZZ_CHECK(
      SM->RemoveCharsFromEnd(A, size) == A.substr(0, A.size() - std::min<size_t>(A.size(), size)),
      "removing from the end");
}

void CheckStorable(const std::string& A, const std::string& B) {
  const size_t badA = SM->FirstUnstorableByte(A);
  FUZZ_CHECK(badA <= A.size(), "a bad byte past the end: ", badA);
  if (badA > 0) {
    FUZZ_CHECK(SM->FirstUnstorableByte(A.substr(0, badA - 1)) == 0,
               "the text before the first bad byte is not storable");
    return;
  }
  // A storable text ends a character, so what follows it is read afresh.
  const size_t badB = SM->FirstUnstorableByte(B);
  FUZZ_CHECK(SM->FirstUnstorableByte(A + B) == (badB == 0 ? 0 : A.size() + badB),
             "a storable text before another moves its bad byte wrongly");
}

double DecimalValue(const std::string& T) {
  std::string c = T;
  std::replace(c.begin(), c.end(), ',', '.');
  return std::strtod(c.c_str(), nullptr);
}

size_t Decimals(const std::string& T) {
  const size_t sep = T.find(',');
  return sep == std::string::npos ? 0 : T.size() - sep - 1;
}

void CheckNumbers(const std::string& T, int NbDec) {
  const std::string comma = SM->TransformePointEnVirgule(T);
  FUZZ_CHECK(comma.find('.') == std::string::npos, "a point left");
  FUZZ_CHECK(SM->TransformeVirguleEnPoint(T).find(',') == std::string::npos, "a comma left");
  const bool real = SM->IsAReal(comma);
  if (SM->IsAInteger(T)) FUZZ_CHECK(SM->IsAReal(T), "an integer that is no real");

  int errors = Log().Errors();
  const double value = SM->MyStrToFloat(T);
  if (real) {
    FUZZ_CHECK(Log().Errors() == errors, "a real reported as none");
    FUZZ_CHECK(value == DecimalValue(comma), "[", T, "] read as ", value);
  } else {
    FUZZ_CHECK(value == 0 && Log().Errors() == errors + 1, "[", T, "] is no real but read as ",
               value);
  }
  const size_t warnings = Log().Warnings().size();
  const int integer = SM->MyStrToInt(T);
  if (!SM->IsAInteger(T)) {
    FUZZ_CHECK(integer == 0 && Log().Warnings().size() == warnings + 1, "[", T,
               "] is no integer but read as ", integer);
  } else if (T.size() <= 10 && std::abs(std::stoll(T)) <= INT32_MAX) {
    FUZZ_CHECK(integer == std::stoll(T), "[", T, "] read as ", integer);
  }

  errors = Log().Errors();
  const std::string formatted = SM->FormatRealString(T, ',', NbDec);
  FUZZ_CHECK(SM->FormatRealString(formatted, ',', NbDec) == formatted, "formatting [", T,
             "] twice changes [", formatted, "]");
  if (real && SM->IsAReal(formatted)) {
    FUZZ_CHECK(Decimals(formatted) <= std::max<size_t>(NbDec, Decimals(comma)), "decimals");
    const double rounded = DecimalValue(formatted);
    const double unit = std::pow(10.0, -NbDec);
    FUZZ_CHECK(std::fabs(rounded - value) <= unit / 2 + std::fabs(value) * 1e-14, "[", T,
               "] rounded to ", NbDec, " decimals gives [", formatted, "]");
  }
  if (NbDec > 0) {
    const std::string strict = SM->FormatRealStringStrict(T, ',', NbDec);
    FUZZ_CHECK(SM->FormatRealStringStrict(strict, ',', NbDec) == strict, "strict formatting [", T,
               "] twice changes [", strict, "]");
    // A real without decimals longer than an integer may be is left as it is.
    const bool completed = comma.find(',') != std::string::npos || SM->IsAInteger(comma);
    if (real && completed && SM->IsAReal(strict)) {
      FUZZ_CHECK(Decimals(strict) == static_cast<size_t>(NbDec), "[", T, "] strictly formatted to ",
                 NbDec, " decimals gives [", strict, "]");
    }
  }
  FUZZ_CHECK(Log().Errors() == errors, "formatting reported an error");
}

void CheckDates(const std::string& T, const std::string& Format, double AnyDate) {
  const std::string kFormat = "jj/mm/aaaa";
  int errors = Log().Errors();
  const TDateTime date = SM->MyStrToDate(T, kFormat);
  FUZZ_CHECK((date == 0) == (Log().Errors() > errors), "[", T, "] gave ", date,
             " with or without a report");
  if (date != 0) {
    const std::string written = SM->MyDateToStr(date, kFormat);
    if (written.size() == kFormat.size()) {
      FUZZ_CHECK(SM->MyStrToDate(written, kFormat) == date, "[", T, "] written back as [", written,
                 "] reads as another date");
    }
  }
  // Whatever the date value and the format, nothing goes wrong.
  SM->MyStrToDate(T, Format);
  SM->MyDateToStr(AnyDate, Format);
  SM->MyDateToStr(AnyDate, kFormat);
}

int Sign(int v) { return (v > 0) - (v < 0); }

void CheckComparisons(const std::string& A, const std::string& B) {
  FUZZ_CHECK(SM->CompareStringsWithTypeDetection(A, A) == 0, "[", A, "] differs from itself");
  FUZZ_CHECK(Sign(SM->CompareStringsWithTypeDetection(A, B)) ==
                 -Sign(SM->CompareStringsWithTypeDetection(B, A)),
             "[", A, "] and [", B, "] compare the same way both ways round");
  const int begins = SM->CompareStrWithBeginsBy(A, B);
  if (SM->BeginsBy(A, B) || SM->BeginsBy(B, A))
    FUZZ_CHECK(begins == 0, "a prefix compares ", begins);
  FUZZ_CHECK(Sign(begins) == -Sign(SM->CompareStrWithBeginsBy(B, A)), "prefix comparison");

  const std::string a = A.substr(0, 40), b = B.substr(0, 40);
  const double d = SM->Distance(a, b);
  FUZZ_CHECK(d >= 0 && d <= 100, "a similarity of ", d);
  FUZZ_CHECK(SM->Distance(a, a) == 100, "a text not wholly similar to itself");
  if (!a.empty()) FUZZ_CHECK(SM->Distance(a, "") == 0, "similar to nothing");
  if (a.find_first_of(b) == std::string::npos && !(a.empty() && b.empty())) {
    FUZZ_CHECK(d == 0, "no byte in common but a similarity of ", d);
  }

  SM->RegExMatch(A, B);
  const std::string quoted = re2::RE2::QuoteMeta(B);
  FUZZ_CHECK(SM->RegExMatch("^" + quoted + "$", B), "[", B, "] quoted does not match itself");
  FUZZ_CHECK(SM->RegExMatch(quoted, A) == (A.find(B) != std::string::npos), "[", B,
             "] quoted, searched in [", A, "]");
}

// Answers from the input, records what the checks ask.
class TFakeLists : public TReferenceLists {
 public:
  bool Lists(TReferenceList AList, const std::string& APattern) override {
    Asked.emplace_back(AList, APattern);
    return (APattern.size() + static_cast<size_t>(AList)) % 2 == 0;
  }
  std::vector<std::pair<TReferenceList, std::string>> Asked;
};

struct TRelation {
  TTypesSimples Type;
  TTypesSimples Other;
};

void CheckTypes(const std::string& T, TFakeLists& Lists) {
  bool is[TTypesSimplesCount];
  const size_t begin = T.find_first_not_of(' ');
  const std::string v =
      begin == std::string::npos ? "" : T.substr(begin, T.find_last_not_of(' ') - begin + 1);
  std::string upper = v;
  for (char& c : upper) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  for (int t = 0; t < TTypesSimplesCount; ++t) {
    const TTypesSimples type = static_cast<TTypesSimples>(t);
    Lists.Asked.clear();
    is[t] = SM->CheckType(T, type);
    FUZZ_CHECK(SM->CheckType(" " + T + " ", type) == is[t], "outer spaces change type ", t);
    for (const auto& [list, pattern] : Lists.Asked) {
      FUZZ_CHECK(pattern == "^" + upper + "$", "type ", t, " looked up [", pattern, "] for [", v,
                 "]");
      (void)list;
    }
  }
  const bool empty = v.empty();
  auto check = [&](bool holds, const char* what) { FUZZ_CHECK(holds, what, " for [", T, "]"); };
  // X and not X.
  for (TRelation r : {TRelation{tsEmpty, tsNotEmpty},
                      {tsInteger, tsNotInteger},
                      {tsReal, tsNotReal},
                      {tsIntegerSerie, tsNotIntegerSerie},
                      {tsCountryName, tsNotCountryName},
                      {tsClientCode, tsNotClientCode},
                      {tsDate, tsNotDate},
                      {tsCip, tsNotCip},
                      {tsSocieteName, tsNotSocieteName},
                      {tsContactName, tsNotContactName},
                      {tsIdCEE, tsNotIdCEE},
                      {tsRealBetterThanOne, tsRealNotBetterThanOne},
                      {tsPhoneNumberOrEmpty, tsNotPhoneNumber}}) {
    if (r.Type == tsPhoneNumberOrEmpty && empty) continue;
    check(is[r.Type] != is[r.Other], "a type and its negation");
  }
  // X or empty.
  for (TRelation r : {TRelation{tsIntegerOrEmpty, tsInteger},
                      {tsPositiveRealOrEmpty, tsPositiveReal},
                      {tsPseudoRealOrEmpty, tsPseudoReal},
                      {tsCountryNameOrEmpty, tsCountryName},
                      {tsClientCodeOrEmpty, tsClientCode},
                      {tsStupefiantOrEmpty, tsStupefiant},
                      {tsIdCEEOrEmpty, tsIdCEE},
                      {tsNegativeIntegerOrEmpty, tsNegativeInteger}}) {
    check(is[r.Type] == (is[r.Other] || empty), "an OrEmpty type");
  }
  // not X and not empty.
  for (TRelation r : {TRelation{tsNotIntegerNotEmpty, tsInteger},
                      {tsNotCipNotEmpty, tsCip},
                      {tsNotClientCodeNotEmpty, tsClientCode},
                      {tsNotSocieteNameNotEmpty, tsSocieteName},
                      {tsNotIdCEENotEmpty, tsIdCEE},
                      {tsNotFactureNumberNotEmpty, tsFactureNumber},
                      {tsNotDevisNumberNotEmpty, tsDevisNumber},
                      {tsNotAvoirNumberNotEmpty, tsAvoirNumber},
                      {tsNotCountryNameNotEmpty, tsCountryNameOrEmpty}}) {
    check(is[r.Type] == (!is[r.Other] && !empty), "a NotEmpty type");
  }
  // The stricter type implies the wider one.
  for (TRelation r : {TRelation{tsStrictlyPositiveInteger, tsPositiveInteger},
                      {tsPositiveInteger, tsInteger},
                      {tsNegativeInteger, tsInteger},
                      {tsInteger, tsReal},
                      {tsStrictlyPositiveReal, tsPositiveReal},
                      {tsPositiveReal, tsReal},
                      {tsStrictlyNegativeReal, tsNegativeReal},
                      {tsNegativeReal, tsReal},
                      {tsReal, tsPseudoReal},
                      {tsPrixCorrect, tsStrictlyPositiveReal},
                      {tsPara, tsCip},
                      {tsCipNotPsy, tsCip},
                      {tsFactureNumber, tsFactureAllTypesNumber},
                      {tsFactureFANumber, tsFactureFANumberOrFactureScissionNumber},
                      {tsRealBetterThanOne, tsStrictlyPositiveReal},
                      {tsClientCode, tsIntegerSerie}}) {
    check(!is[r.Type] || is[r.Other], "a stricter type without the wider one");
  }
  check(is[tsInteger] == (is[tsPositiveInteger] || is[tsNegativeInteger]), "an integer's sign");
  check(is[tsReal] == (is[tsPositiveReal] || is[tsNegativeReal]), "a real's sign");
  check(!is[tsUndefined] && is[tsDefault] && is[tsString] && !is[tsSpecificColorByExternalFunction],
        "the fixed answers");
  check(is[tsNotCipOrPsy] == (!is[tsCip] || is[tsPsychotrope]), "tsNotCipOrPsy");
  check(is[tsCipNotPsy] == (is[tsCip] && !is[tsPsychotrope]), "tsCipNotPsy");
}

}  // namespace
}  // namespace vorelan::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace vorelan;
  using namespace vorelan::fuzz;
  static TFakeLists* lists = [] {
    auto owned = std::make_unique<TFakeLists>();
    TFakeLists* kept = owned.get();
    SM->SetReferenceLists(std::move(owned));
    return kept;
  }();
  Log().Clear();
  const std::string_view text = AsText(Data, Size);
  const size_t newline = text.find('\n');
  const std::string A(text.substr(0, newline));
  const std::string B(newline == std::string_view::npos ? std::string_view()
                                                        : text.substr(newline + 1));
  double anyDate = 0;
  if (!text.empty()) std::memcpy(&anyDate, text.data(), std::min(sizeof anyDate, text.size()));
  const int nbDec = static_cast<int>(Size % 5);

  for (char sep : {';', '.', B.empty() ? '=' : B[0]}) {
    CheckFields(A, sep);
    CheckFields(B, sep);
  }
  CheckPrimitives(A, B);
  CheckNumbers(A, nbDec);
  CheckNumbers(B, nbDec);
  CheckDates(A, B, anyDate);
  CheckComparisons(A, B);
  CheckStorable(A, B);
  CheckStorable(B, A);
  CheckTypes(A, *lists);
  CheckTypes(B, *lists);
  return 0;
}
