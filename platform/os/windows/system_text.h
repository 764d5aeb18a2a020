// What every part of the Windows door shares: file names cross the wide API
// as UTF-16 and come back as UTF-8, and a failure is worded as on POSIX: what
// failed, then the system's own reason.
#pragma once

#include <cstdint>
#include <string>

namespace vorelan::windows {

// UTF-8 (the names the program handles) to UTF-16 (what the wide API takes),
// and back. Bytes that are not UTF-8 become U+FFFD rather than nothing.
std::wstring Wide(const std::string& AUtf8);
std::string Utf8(const std::wstring& AWide);

// The system's text for an error code of GetLastError or WSAGetLastError,
// without the final period and line break ("Access denied").
std::string SystemReason(uint32_t AError);
// The text of the calling thread's last error.
std::string LastReason();

// "What : reason", the form POSIX's door uses too.
inline std::string Failure(const std::string& What, uint32_t AError) {
  return What + " : " + SystemReason(AError);
}

// Six letters or digits chosen at random, for the names of temporary files.
std::string RandomSuffix();

}  // namespace vorelan::windows
