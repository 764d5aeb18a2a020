// The fields of a request that a command would write into the catalogue or
// the barcode history must hold text XML can hold (see
// TStringManager::FirstUnstorableByte): a request with one that does not is
// refused whole, before anything is written or reported with its values.
#pragma once

#include <initializer_list>
#include <string>

#include "log/lreport_limiter.h"

namespace vorelan {

// What the refusal reports say after where they come from; with it, each
// command's refusals are one kind of report.
inline constexpr const char* CONST_UNSTORABLE_TEXT_REPORT =
    "texte refuse (UTF-8 invalide ou caractere interdit en XML) :";

// One field a command writes: its number in the request's message (from 1),
// its name, and its text.
struct TWrittenField {
  int Number;
  const char* Name;
  const std::string& Value;
};

// True when every field can be stored. Otherwise the first that cannot is
// reported as a warning, within Reports' limit for Where's refusals: Where
// (the command's operation, "Vorelan_Server.UpdateArticle"), the keyword,
// the field's number and name, and the position (from 1, within the field)
// and hex value of its first bad byte; the bad bytes themselves never reach
// the trace.
bool FieldsAreStorable(TReportLimits& Reports, const char* Where, const char* Keyword,
                       std::initializer_list<TWrittenField> Fields);

// AText as a report may show it: each byte that starts text the catalogue
// cannot hold written as "\x" and two hex digits, the rest as it is. For
// values a command only looks up, which are not refused.
std::string ShownInReport(const std::string& AText);

}  // namespace vorelan
