// The command line on Windows, read again in UTF-16 and turned into UTF-8.
#include "platform/os/program_arguments.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include <shellapi.h>

#include "platform/os/windows/system_text.h"

namespace vorelan {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(windows::Utf8(wide[i]));
  LocalFree(wide);
  return arguments;
}

void ShowUtf8OnConsole() {
  SetConsoleOutputCP(CP_UTF8);
  // The C library would write each "\n" as CR LF: the same bytes as on
  // POSIX instead, for the scripts and logs that read them.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

}  // namespace vorelan
