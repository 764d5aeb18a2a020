// The text toolkit: field lists, escaping, string primitives, value
// recognisers, number and date conversion, typed checks and the settings-line
// readers. Every module takes texts apart and puts them together through the
// one instance SM.
//
// Texts are UTF-8 byte strings; positions, lengths and counts are in bytes and
// positions count from 1. No operation throws, crashes or hangs on any input:
// positions out of range select nothing, and conversions that fail report
// through the message log and give 0.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text/lreference_lists.h"
#include "text/ltypes_simples.h"

namespace vorelan {

// A calendar date as a day count: 0 is 30/12/1899, 1 is 31/12/1899, and the
// fractional part is the time of day.
using TDateTime = double;

class TStringManager {
 public:
  TStringManager();
  virtual ~TStringManager();

  // The decimal separator of this installation: ",".
  static constexpr char DecimalSeparator = ',';

  // --- Field lists ---------------------------------------------------------
  int FieldCount(const std::string& Line, char Sep) const;
  // Field Pos (from 1) of Line; "" when there is no such field.
  std::string GetField(const std::string& Line, int Pos, char Sep) const;
  // Everything after the Count-th separator of Line (Line itself for 0); ""
  // when Line has fewer.
  std::string AfterFields(const std::string& Line, int Count, char Sep) const;
  // As GetField, but a separator right after a backslash does not separate;
  // the field keeps its backslashes.
  std::string GetFieldWithEscapeChars(const std::string& Line, int Pos, char Sep) const;
  // Regroups the fields of AStr into lines of NbFieldsParLigne fields. A null
  // TheResult is reported as an error.
  void FieldsToStringList(const std::string& AStr, char ASep, std::vector<std::string>* TheResult,
                          int NbFieldsParLigne) const;
  std::string SlashNToCR(const std::string& AString) const;

  // --- Search, copy, replace -----------------------------------------------
  std::string MyReplace(const std::string& TheSource, const std::string& ReplaceWhat,
                        const std::string& ReplaceWith) const;
  // Position of SSch (searched for) in Ch (searched in); 0 when absent.
  int MyStrPos(const std::string& SSch, const std::string& Ch) const;
  std::string MyStrCopy(const std::string& Source, int FromPos, int ToPos) const;
  bool BeginsBy(const std::string& Line, const std::string& Pattern) const;
  bool EndsBy(const std::string& Line, const std::string& Pattern) const;
  std::string InvertString(const std::string& AStr) const;

  // --- Escaping ------------------------------------------------------------
  // Puts a backslash before each occurrence of each character of TheChars
  // (one more for each further time the list names it). The text's own
  // backslashes are escaped once when the list names the backslash, so the
  // result is at most a few times longer than AStr, whatever the list.
  std::string EscapeChars(const std::string& AStr, const std::string& TheChars) const;
  std::string UnescapeChars(const std::string& AStr, const std::string& TheChars) const;

  // --- Trimming, cutting, filtering ----------------------------------------
  std::string MonTrim(const std::string& Line, char Sep) const;
  std::string TruncateString(const std::string& AStr, int MaxSize,
                             const std::string& Complement) const;
  std::string FilterOutCharacters(const std::string& AStr, const std::string& AcceptedChars) const;
  std::string RemoveCharsFromEnd(const std::string& AStr, int HowMuchCharToRemove) const;

  // --- Text the catalogue can hold -------------------------------------------
  // The position (from 1) of the first byte of the first character an XML 1.0
  // document cannot hold, 0 when there is none: a byte that is not part of
  // well-formed UTF-8 (an invalid or cut sequence, an overlong form, a
  // surrogate, a code point beyond U+10FFFF), NUL, a control character other
  // than tab, line feed and carriage return, U+FFFE or U+FFFF. Fast on ASCII.
  size_t FirstUnstorableByte(std::string_view AText) const;

  // --- Settings-file lines -------------------------------------------------
  // "section", "comment", "keyvalue" or "error".
  std::string IniLineGetType(const std::string& St) const;
  std::string IniLineGetSection(const std::string& St) const;
  std::string IniLineGetKey(const std::string& St) const;
  std::string IniLineGetValue(const std::string& St) const;

  // --- Recognisers ---------------------------------------------------------
  bool IsADate(const std::string& St) const;
  bool IsAReal(const std::string& St) const;
  bool IsAInteger(const std::string& St) const;
  bool IsAIntegerSerie(const std::string& St) const;
  bool IsAnEmailAddress(const std::string& St) const;
  bool IsATelephoneNumber(const std::string& St) const;
  bool IsACip(const std::string& St) const;
  bool IsACip7(const std::string& St) const;
  bool IsACip13(const std::string& St) const;
  bool IsAFactureNumber(const std::string& St) const;
  bool IsAFactureFANumber(const std::string& St) const;
  bool IsAFactureScissionNumber(const std::string& St) const;
  bool IsAAvoirNumber(const std::string& St) const;
  bool IsADevisNumber(const std::string& St) const;
  bool IsADevisDENumber(const std::string& St) const;
  bool IsABoolean(const std::string& St) const;
  bool IsACorrectSocieteName(const std::string& St) const;
  bool IsACorrectContactName(const std::string& St) const;
  bool IsACorrectIdCEE(const std::string& St) const;
  bool IsAEcheance(const std::string& AEcheance) const;
  // Compiles Regex, searches Subject, discards the matcher. A pattern that
  // does not compile matches nothing.
  bool RegExMatch(const std::string& Regex, const std::string& Subject) const;

  // --- Numbers -------------------------------------------------------------
  std::string TransformePointEnVirgule(const std::string& St) const;
  std::string TransformeVirguleEnPoint(const std::string& St) const;
  double MyStrToFloat(const std::string& TheStr) const;
  int MyStrToInt(const std::string& TheStr) const;
  std::string FormatRealString(const std::string& TheString, char Sep, int NbDec) const;
  std::string FormatRealStringStrict(const std::string& TheString, char Sep, int NbDec) const;

  // --- Dates ---------------------------------------------------------------
  TDateTime MyStrToDate(const std::string& TheDate, const std::string& TheFormat) const;
  std::string MyDateToStr(TDateTime TheDate, const std::string& TheFormat) const;

  // --- Comparisons ---------------------------------------------------------
  int CompareStringsWithTypeDetection(const std::string& St1, const std::string& St2) const;
  int CompareStrWithBeginsBy(const std::string& St1, const std::string& St2) const;
  // A similarity percentage: 100 for identical texts, 0 for no byte in common.
  double Distance(const std::string& StrA, const std::string& StrB) const;

  // --- Typed checks --------------------------------------------------------
  bool CheckType(const std::string& AStr, TTypesSimples AType) const;
  // Where the country and drug checks look their values up; kept until
  // replaced. nullptr: those checks find nothing.
  void SetReferenceLists(std::unique_ptr<TReferenceLists> ALists) {
    fReferenceLists = std::move(ALists);
  }

 private:
  std::unique_ptr<TReferenceLists> fReferenceLists;
};

// The process-wide toolkit, created before anything else runs.
extern TStringManager* const SM;

}  // namespace vorelan
