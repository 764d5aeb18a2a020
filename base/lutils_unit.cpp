/*
 * Both range tests go through Min and Max, so a caller's bounds are put in order first, and
 * reading lines is handed to the overload that takes a file system.
 */
#include "base/lutils_unit.h"

#include "platform/os/file_system.h"
#include "platform/os/whole_files.h"

namespace vorelan {

bool ComprisEntre(int32_t Val, int32_t TheMin, int32_t TheMax) {
  const int32_t low = Min(TheMin, TheMax);
  const int32_t high = Max(TheMin, TheMax);
  return low <= Val && Val <= high;
}

// A NaN among the arguments gives false, since it reaches at least one of the two comparisons.
bool ComprisEntre(double Val, double TheMin, double TheMax) {
  const double low = Min(TheMin, TheMax);
  const double high = Max(TheMin, TheMax);
  return low <= Val && Val <= high;
}

int32_t Min(int32_t A, int32_t B) { return A < B ? A : B; }
int64_t Min(int64_t A, int64_t B) { return A < B ? A : B; }
double Min(double A, double B) { return A < B ? A : B; }
int32_t Max(int32_t A, int32_t B) { return A < B ? B : A; }
double Max(double A, double B) { return A < B ? B : A; }

void LimitTMemoSize(TMemo& TheMemo, int TheMaxSize) {
  const long long count = TheMemo.Count();
  if (count <= TheMaxSize) return;
  // Never more removals than lines, whatever the limit (zero or negative).
  long long removals = count - static_cast<long long>(TheMaxSize) + 1;
  // With 12 lines and a limit of 10, 3 go and 9 stay. With 5 lines and a limit of 0 the sum gives
  // 6, cut here to 5.
  if (removals > count) removals = count;
  for (long long i = 0; i < removals; ++i) TheMemo.DeleteFirst();
}

std::string TrimSpaces(const std::string& St) {
  const size_t first = St.find_first_not_of(' ');
  // Empty or all spaces: leave before substr, which throws when given npos as its start.
  if (first == std::string::npos) return "";
  const size_t last = St.find_last_not_of(' ');
  return St.substr(first, last - first + 1);
}

bool LoadTextLines(const std::string& AFileName, std::vector<std::string>& ALines) {
  return LoadTextLines(SystemFileSystem(), AFileName, ALines);
}

}  // namespace vorelan
