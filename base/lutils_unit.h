// Small numeric helpers, the memo line limit and reading a text file into
// lines, used by several modules.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/memo.h"

namespace vorelan {

// True when Val lies between the two bounds, both inclusive, given in either
// order.
bool ComprisEntre(int32_t Val, int32_t TheMin, int32_t TheMax);
bool ComprisEntre(double Val, double TheMin, double TheMax);

// A when A < B, otherwise B.
int32_t Min(int32_t A, int32_t B);
int64_t Min(int64_t A, int64_t B);
double Min(double A, double B);
// B when A < B, otherwise A.
int32_t Max(int32_t A, int32_t B);
double Max(double A, double B);

// Keeps a log memo short: when it holds more than TheMaxSize lines, removes
// the oldest ones until TheMaxSize - 1 remain, so the next line added brings
// it back to TheMaxSize. A memo within the limit is left alone.
void LimitTMemoSize(TMemo& TheMemo, int TheMaxSize);

// St without the spaces at either end. Only the space character is trimmed:
// a tab is part of a settings line.
std::string TrimSpaces(const std::string& St);

// Replaces ALines with the lines of a text file. CR LF, LF and CR all end a
// line, and a final line end does not start another line. False (and no
// line) when the file cannot be opened; the caller reports it its own way.
// Read through the system's file system (whole_files.h takes any other).
bool LoadTextLines(const std::string& AFileName, std::vector<std::string>& ALines);

}  // namespace vorelan
