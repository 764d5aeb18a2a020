#include "platform/win32/win32_application.h"

#include <windows.h>

#include "platform/os/windows/system_text.h"

namespace vorelan {

std::string Win32ExecutablePath() {
  // Long paths are allowed for: grow the buffer until the name fits.
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD got = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (got == 0) return "";
    if (got < path.size()) {
      path.resize(got);
      return windows::Utf8(path);
    }
    if (path.size() >= 32768) return "";
    path.resize(path.size() * 2);
  }
}

TApplication Win32Application() { return TApplication(Win32ExecutablePath()); }

}  // namespace vorelan
