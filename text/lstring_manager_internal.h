// Helpers shared by the toolkit's source files; not part of its interface.
#pragma once

#include <cstdint>
#include <string>

#include "text/lstring_manager_unit.h"

namespace vorelan::toolkit_internal {

// The value of a text that passes IsAReal ("." or "," as separator), without
// any report. Returns false when the magnitude exceeds a double; Value is then
// +/- infinity, so comparisons still order it correctly.
bool ParseRealText(const std::string& Text, double* Value);

// The value of a text that passes IsAInteger (at most 18 bytes, so it fits).
int64_t ParseIntegerText(const std::string& Text);

// The day count of a calendar date; false (and 0) when the date does not exist.
bool EncodeDate(int64_t Year, int Month, int Day, TDateTime* Result);

// MyStrToDate without the report: false (and 0) when TheDate is no date.
bool DecodeDateText(const std::string& TheDate, const std::string& TheFormat, TDateTime* Result);

}  // namespace vorelan::toolkit_internal
