// vorelan-server on Windows: the program (app/program/) on the Win32
// platform, its command line in UTF-8.
#include "app/program/program.h"
#include "app/win32/win32_server_platform.h"
#include "platform/os/program_arguments.h"

int main(int argc, char** argv) {
  vorelan::ShowUtf8OnConsole();
  std::vector<std::string> arguments = vorelan::ProgramArguments(argc, argv);
  std::vector<char*> utf8Argv = vorelan::ArgumentPointers(arguments);
  vorelan::TWin32ServerPlatform platform;
  return vorelan::RunProgram(static_cast<int>(arguments.size()), utf8Argv.data(), platform);
}
