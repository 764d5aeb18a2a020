// vorelan-server on Windows from main() to its exit status: the command
// line in UTF-8, the console the program's use needs, and the program
// (app/program/) on the Win32 platform. The same for both executables
// (windows_program_files.h); only the windowed one starts without a
// console.
#pragma once

namespace vorelan {

enum class TProgramSubsystem {
  Windowed,  // vorelan-server.exe: no console unless one is found or made
  Console,   // vorelan-server-console.exe: the system gave it one
};

int RunWindowsProgram(int argc, char** argv, TProgramSubsystem ASubsystem);

}  // namespace vorelan
