/*
 * Converts text between UTF-8 and UTF-16 by asking Windows for the length first, then filling a
 * string of that size. Empty input or a failed measurement gives an empty string.
 */
#include "platform/win32/win32_text.h"

#include <windows.h>

namespace vorelan {

std::wstring Utf8ToWide(const std::string& text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  // The explicit size keeps embedded NULs and adds no terminator to the count.
  const int wide = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  if (wide <= 0) return {};
  std::wstring result(static_cast<size_t>(wide), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, result.data(), wide);
  return result;
}

std::string WideToUtf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int bytes =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return {};
  std::string result(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, result.data(), bytes, nullptr, nullptr);
  return result;
}

std::wstring DisplayLine(const std::string& line) {
  std::wstring wide = Utf8ToWide(line);
  // Replaced one for one: CR LF becomes two spaces, so the length stays the same.
  for (wchar_t& c : wide) {
    if (c == L'\r' || c == L'\n' || c == L'\0') c = L' ';
  }
  return wide;
}

}  // namespace vorelan
