// The check that a request writes only text XML can hold.
#include "app/catalogue/storable_fields.h"

#include <cstdio>
#include <string_view>

#include "log/ltrace_unit.h"
#include "text/lstring_manager_unit.h"

namespace vorelan {

// Fields are tested in list order and the first bad one ends the loop, so a call gives at most one
// warning. An empty list passes.
bool FieldsAreStorable(TReportLimits& Reports, const char* Where, const char* Keyword,
                       std::initializer_list<TWrittenField> Fields) {
  for (const TWrittenField& field : Fields) {
    // The answer is a position counted from 1, with 0 for no bad byte, hence the bad - 1 when
    // indexing.
    const size_t bad = SM->FirstUnstorableByte(field.Value);
    if (bad == 0) continue;
    char byte[8];
    std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(field.Value[bad - 1]));
    Reports.Warning(std::string(Where) + " : " + CONST_UNSTORABLE_TEXT_REPORT, Keyword,
                    "champ " + std::to_string(field.Number) + " (" + field.Name + ")",
                    "position " + std::to_string(bad), std::string("octet ") + byte);
    return false;
  }
  return true;
}

std::string ShownInReport(const std::string& AText) {
  std::string shown;
  std::string_view rest = AText;
  // Each turn cuts rest just after the bad byte, so the bytes that follow are judged afresh. With
  // "ab", byte FF, "c": bad is 3, "ab" and "\xFF" are appended, and the "c" left over is added
  // after the loop.
  for (size_t bad; (bad = SM->FirstUnstorableByte(rest)) != 0; rest.remove_prefix(bad)) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(rest[bad - 1]));
    shown.append(rest.substr(0, bad - 1));
    shown += hex;
  }
  shown.append(rest);
  return shown;
}

}  // namespace vorelan
