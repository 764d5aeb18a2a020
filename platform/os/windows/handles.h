// The native handles the Windows door keeps in its objects' integers, and
// the ways it opens files: every file is opened sharing reading, writing and
// deleting, so that a file the program keeps open can still be replaced
// under its name, as on POSIX.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace vorelan::windows {

inline HANDLE ToHandle(std::intptr_t AHandle) { return reinterpret_cast<HANDLE>(AHandle); }
inline std::intptr_t FromHandle(HANDLE AHandle) { return reinterpret_cast<std::intptr_t>(AHandle); }

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Reads or writes at an offset, whatever the handle's own position.
inline OVERLAPPED AtOffset(uint64_t AOffset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(AOffset & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(AOffset >> 32);
  return at;
}

}  // namespace vorelan::windows
