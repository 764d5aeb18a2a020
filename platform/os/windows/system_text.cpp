/*
 * Converts text between the program's UTF-8 and the system's UTF-16, words system error codes, and
 * draws random name endings. Both conversions call the system twice, once to measure and once to
 * fill a string of that size. Error texts are fetched in UTF-16, trimmed and passed through Utf8,
 * so callers can join them to their own messages.
 */
#include "platform/os/windows/system_text.h"

#include <windows.h>

#include <random>

namespace vorelan::windows {

std::wstring Wide(const std::string& AUtf8) {
  // The system call refuses a length of 0 as an error, so empty text is answered here.
  if (AUtf8.empty()) return {};
  const int size = static_cast<int>(AUtf8.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, AUtf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, AUtf8.data(), size, wide.data(), length);
  return wide;
}

std::string Utf8(const std::wstring& AWide) {
  if (AWide.empty()) return {};
  const int size = static_cast<int>(AWide.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, AWide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, AWide.data(), size, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

std::string SystemReason(uint32_t AError) {
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and stores its address in the pointer,
  // hence the cast; LocalFree must release it once copied. IGNORE_INSERTS leaves placeholders such
  // as %1 as they are, since no arguments are given for them.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, AError, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (length == 0 || text == nullptr) return "error " + std::to_string(AError);
  std::wstring reason(text, length);
  LocalFree(text);
  while (!reason.empty() && (reason.back() == L'\r' || reason.back() == L'\n' ||
                             reason.back() == L' ' || reason.back() == L'.')) {
    reason.pop_back();
  }
  return Utf8(reason);
}

// Call it right after the failure: another system call in between may replace the thread's error
// code.
std::string LastReason() { return SystemReason(GetLastError()); }

std::string RandomSuffix() {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device random;
  // Both bounds are included and sizeof counts the closing zero: 62 characters make 63 bytes, so
  // the last index is 61.
  std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
  std::string suffix(6, ' ');
  for (char& c : suffix) c = kLetters[pick(random)];
  return suffix;
}

}  // namespace vorelan::windows
