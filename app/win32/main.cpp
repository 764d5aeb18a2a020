// vorelan-server.exe: the program with windows (the GUI subsystem), started
// from the Start menu, Explorer or the service manager with no console
// beside its windows.
#include "app/win32/windows_program.h"

int main(int argc, char** argv) {
  return vorelan::RunWindowsProgram(argc, argv, vorelan::TProgramSubsystem::Windowed);
}
