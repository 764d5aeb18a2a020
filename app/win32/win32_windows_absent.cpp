// A build without the visible windows: the server always runs headless.
#include "app/win32/win32_windows.h"

namespace vorelan {

bool HaveWin32Windows() { return false; }

std::unique_ptr<TWin32Windows> MakeWin32Windows(const std::string&) { return nullptr; }

}  // namespace vorelan
