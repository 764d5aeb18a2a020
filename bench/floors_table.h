// The floors' table: one row per figure, with the reference it is measured
// against in the same run and their ratio.
#pragma once

#include <cstdio>
#include <string>

namespace vorelan::floors {

struct TRow {
  std::string Work, Now, Reference, Ratio, Goal;
};

inline std::string Fixed(double Value, int Decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", Decimals, Value);
  return text;
}

inline std::string Ms(double Value) { return Fixed(Value, Value < 10 ? 2 : 1) + " ms"; }
inline std::string Us(double Value) { return Fixed(Value, 2) + " us"; }
inline std::string Ratio(double Value) { return Fixed(Value, 2) + "x"; }

}  // namespace vorelan::floors
