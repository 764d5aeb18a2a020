// The application object on Windows: titled after the running .exe.
#pragma once

#include <string>

#include "platform/application.h"

namespace vorelan {

// The full path of the running program, in UTF-8 ("" when Windows will not say).
std::string Win32ExecutablePath();

// Titled "vorelan-server" for C:\...\vorelan-server.exe, as on Linux.
TApplication Win32Application();

}  // namespace vorelan
