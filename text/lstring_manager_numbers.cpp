// Numbers: the decimal separators, text to number conversions and the
// rounding of prices to a number of decimals.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "log/ltrace_unit.h"
#include "text/lstring_manager_internal.h"
#include "text/lstring_manager_unit.h"

namespace vorelan {

namespace {

// Beyond this many decimals a double has nothing left to show; it also keeps
// the zero padding of FormatRealStringStrict bounded whatever the caller asks.
constexpr int CONST_MAX_DECIMALS = 400;

// Sep "," turns every "." into ","; Sep "." every "," into "."; any other
// separator leaves the text alone.
std::string UnifySeparator(const std::string& St, char Sep) {
  std::string result = St;
  if (Sep == ',') {
    for (char& c : result)
      if (c == '.') c = ',';
  } else if (Sep == '.') {
    for (char& c : result)
      if (c == ',') c = '.';
  }
  return result;
}

// An exact power of ten up to 1e22; beyond, the nearest double.
double PowerOfTen(int Exponent) {
  double result = 1.0;
  if (Exponent <= 22) {
    for (int i = 0; i < Exponent; ++i) result *= 10.0;
    return result;
  }
  return std::pow(10.0, Exponent);
}

// The general format with at most 15 significant digits: no trailing zeros,
// no separator for a whole value, an exponent only for very large or very
// small magnitudes ("1E15", "1,5E-5").
std::string FormatGeneral(double Value, char Sep) {
  if (Value == 0.0) return "0";  // no "-0"
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.15G", Value);
  std::string text;
  const std::string raw = buffer;
  const size_t e = raw.find('E');
  std::string mantissa = raw.substr(0, e);
  for (char& c : mantissa)
    if (c == '.') c = Sep;
  text = mantissa;
  if (e != std::string::npos) {
    // "E+15" -> "E15", "E-05" -> "E-5".
    const int exponent = std::stoi(raw.substr(e + 1));
    text += 'E';
    text += std::to_string(exponent);
  }
  return text;
}

// Rounds a real text to NbDec decimals (ties to even on the double value) and
// writes it in the general format. False when the text exceeds a double.
bool RoundRealText(const std::string& T, int NbDec, char Sep, std::string* Result) {
  double value = 0;
  if (!toolkit_internal::ParseRealText(T, &value)) return false;
  NbDec = std::max(-CONST_MAX_DECIMALS, std::min(NbDec, CONST_MAX_DECIMALS));
  double rounded = 0;
  if (NbDec >= 0) {
    const double scale = PowerOfTen(NbDec);
    const double scaled = value * scale;
    // A value too large for the scale already has no digit to round there
    // (and a double needs no 64-bit integer to hold the rounded value).
    rounded = std::isfinite(scaled) ? std::nearbyint(scaled) / scale : value;
  } else {
    const double scale = PowerOfTen(-NbDec);
    rounded = std::isfinite(scale) ? std::nearbyint(value / scale) * scale : 0.0;
  }
  // The caller's separator when it is a decimal separator at all.
  const char writtenSep = (Sep == ',' || Sep == '.') ? Sep : TStringManager::DecimalSeparator;
  *Result = FormatGeneral(rounded, writtenSep);
  return true;
}

}  // namespace

namespace toolkit_internal {

bool ParseRealText(const std::string& Text, double* Value) {
  std::string plain = Text;
  for (char& c : plain)
    if (c == ',') c = '.';
  double value = 0;
  const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
  (void)end;
  if (error == std::errc::result_out_of_range) {
    const bool negative = !plain.empty() && plain[0] == '-';
    const size_t digits = negative ? 1 : 0;
    const bool belowOne = plain.size() > digits && plain[digits] == '0';
    // Too small is simply zero; too large has no double value.
    value = belowOne ? 0.0 : std::numeric_limits<double>::infinity();
    if (negative) value = -value;
    *Value = value;
    return belowOne;
  }
  *Value = error == std::errc() ? value : 0.0;
  return error == std::errc();
}

int64_t ParseIntegerText(const std::string& Text) {
  int64_t value = 0;
  std::from_chars(Text.data(), Text.data() + Text.size(), value);
  return value;
}

}  // namespace toolkit_internal

std::string TStringManager::TransformePointEnVirgule(const std::string& St) const {
  return UnifySeparator(St, ',');
}

std::string TStringManager::TransformeVirguleEnPoint(const std::string& St) const {
  return UnifySeparator(St, '.');
}

double TStringManager::MyStrToFloat(const std::string& TheStr) const {
  const std::string text = UnifySeparator(TheStr, DecimalSeparator);
  double value = 0;
  if (IsAReal(text) && toolkit_internal::ParseRealText(text, &value)) return value;
  M->Error("TStringManager.MyStrToFloat : " + text + " is not a real");
  return 0;
}

int TStringManager::MyStrToInt(const std::string& TheStr) const {
  if (IsAInteger(TheStr)) {
    const int64_t value = toolkit_internal::ParseIntegerText(TheStr);
    if (value >= std::numeric_limits<int32_t>::min() &&
        value <= std::numeric_limits<int32_t>::max()) {
      return static_cast<int>(value);
    }
  }
  // Outside 32 bits an integer has no int value: reported like any non-integer.
  M->Warning("TStringManager.MyStrToInt : " + TheStr + " is not an integer");
  return 0;
}

std::string TStringManager::FormatRealString(const std::string& TheString, char Sep,
                                             int NbDec) const {
  const std::string T = UnifySeparator(TheString, Sep);
  if (!IsAReal(T) || T.find(Sep) == std::string::npos) return T;
  if (static_cast<long long>(GetField(T, 2, Sep).size()) <= NbDec) return T;
  std::string rounded;
  return RoundRealText(T, NbDec, Sep, &rounded) ? rounded : T;
}

std::string TStringManager::FormatRealStringStrict(const std::string& TheString, char Sep,
                                                   int NbDec) const {
  const std::string T = UnifySeparator(TheString, Sep);
  const int decimals = std::max(0, std::min(NbDec, CONST_MAX_DECIMALS));
  if (IsAReal(T) && T.find(Sep) != std::string::npos) {
    if (static_cast<long long>(GetField(T, 2, Sep).size()) == NbDec) return T;
    std::string written;
    if (!RoundRealText(T, NbDec, Sep, &written)) return T;
    if (decimals == 0) return written;
    const size_t at = written.find(Sep);
    long long present = 0;
    if (at == std::string::npos) {
      written += Sep;
    } else {
      present = static_cast<long long>(written.size() - at - 1);
    }
    if (present < decimals) written.append(static_cast<size_t>(decimals - present), '0');
    return written;
  }
  // A whole number with no decimal asked for stays whole (no dangling separator).
  if (IsAInteger(T) && decimals > 0) return T + Sep + std::string(decimals, '0');
  return T;
}

}  // namespace vorelan
