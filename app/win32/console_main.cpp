// vorelan-server-console.exe: the same program for a command prompt and
// scripts (the console subsystem), which wait for it and get its output and
// exit status.
#include "app/win32/windows_program.h"

int main(int argc, char** argv) {
  return vorelan::RunWindowsProgram(argc, argv, vorelan::TProgramSubsystem::Console);
}
