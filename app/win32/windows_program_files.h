// The names the Windows program goes by: its two executables, installed
// side by side, and its service.
#pragma once

namespace vorelan {

// The program with windows (the GUI subsystem: no console beside them).
inline constexpr const char* CONST_WINDOWED_PROGRAM_FILE = "vorelan-server.exe";
// The same program for a command prompt and scripts (the console
// subsystem: the prompt waits for it and gets its exit status).
inline constexpr const char* CONST_CONSOLE_PROGRAM_FILE = "vorelan-server-console.exe";

// The service's key (net start VorelanServer) and the name the Services
// console lists.
inline constexpr const char* CONST_SERVICE_NAME = "VorelanServer";
inline constexpr const char* CONST_SERVICE_DISPLAY_NAME = "Vorelan Server";
// What the Services console says of it.
inline constexpr const char* CONST_SERVICE_DESCRIPTION =
    "Serves the pharmacy's article catalogue to its tills over UDP, from the PC's start, with "
    "no one logged on.";
// Its log, in the data folder beside trace.txt.
inline constexpr const char* CONST_SERVICE_LOG_FILE = "service.log";

}  // namespace vorelan
