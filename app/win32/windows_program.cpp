#include "app/win32/windows_program.h"

#include <string>
#include <vector>

#include "app/program/options.h"
#include "app/program/program.h"
#include "app/win32/win32_server_platform.h"
#include "app/win32/windows_program_files.h"
#include "platform/os/program_arguments.h"
#include "platform/os/program_console.h"
#include "platform/os/windows/system_text.h"

// After the platform's headers, which keep <windows.h>'s SendMessage macro
// away from the UDP component's own SendMessage.
#include <windows.h>

namespace vorelan {

namespace {

// What the program's use needs of a console, read from its command line.
enum class TConsoleUse {
  None,              // the windows, or the service (the service manager gives none)
  WrongCommandLine,  // said in a box too, when there is no console
  Command,           // a command that prints and ends (--help, --init...)
  // An installer's command (the service's, --stop): its exit status says
  // enough when it has nowhere to print, and no box waits for a click.
  QuietCommand,
  Server,  // the server without windows: its output, and Ctrl+C to stop it
};

TConsoleUse ConsoleUseOf(const std::vector<std::string>& AArguments,
                         const TWin32ServerPlatform& APlatform) {
  const TOptions options = ParseOptions(
      std::vector<std::string>(AArguments.begin() + (AArguments.empty() ? 0 : 1), AArguments.end()),
      TOptionSet::Windows);
  if (options.Service) return TConsoleUse::None;
  if (!options.Error.empty()) return TConsoleUse::WrongCommandLine;
  if (options.InstallService || options.UninstallService || options.Stop) {
    return TConsoleUse::QuietCommand;
  }
  if (options.Help || options.Version || options.Init || options.Maintenance) {
    return TConsoleUse::Command;
  }
  return options.Headless || !APlatform.HasDisplay() ? TConsoleUse::Server : TConsoleUse::None;
}

// What a command printed, for an operator who started it without a console
// (a shortcut): in a box, its head when it is long.
void ShowPrinted(const std::string& AText, int AStatus) {
  constexpr size_t kShownLines = 40;
  std::string shown;
  size_t lines = 0;
  size_t at = 0;
  while (at < AText.size() && lines < kShownLines) {
    const size_t end = AText.find('\n', at);
    shown += AText.substr(at, end == std::string::npos ? end : end + 1 - at);
    at = end == std::string::npos ? AText.size() : end + 1;
    ++lines;
  }
  if (at < AText.size()) {
    shown += "\n(...: the whole text in a command prompt, with " +
             std::string(CONST_CONSOLE_PROGRAM_FILE) + ")";
  }
  MessageBoxW(nullptr, windows::Wide(shown).c_str(), L"vorelan-server",
              MB_OK | MB_SETFOREGROUND | (AStatus == 0 ? MB_ICONINFORMATION : MB_ICONWARNING));
}

}  // namespace

int RunWindowsProgram(int argc, char** argv, TProgramSubsystem ASubsystem) {
  std::vector<std::string> arguments = ProgramArguments(argc, argv);
  if (ASubsystem == TProgramSubsystem::Console && !arguments.empty()) {
    // The twin speaks as the program it is the twin of (titles, messages).
    const size_t slash = arguments[0].find_last_of("\\/");
    arguments[0] =
        (slash == std::string::npos ? std::string() : arguments[0].substr(0, slash + 1)) +
        CONST_WINDOWED_PROGRAM_FILE;
  }
  std::vector<char*> utf8Argv = ArgumentPointers(arguments);
  TWin32ServerPlatform platform;
  const int count = static_cast<int>(arguments.size());
  const TConsoleUse use = ASubsystem == TProgramSubsystem::Windowed
                              ? ConsoleUseOf(arguments, platform)
                              : TConsoleUse::None;
  if (use == TConsoleUse::WrongCommandLine || use == TConsoleUse::QuietCommand) {
    ConnectOutputToConsole();
  } else if (use == TConsoleUse::Server) {
    std::string reason;
    // Without a console of its own the server still runs; only a stop
    // request or the session's end then stops it.
    ConnectServerConsole(reason);
  } else if (use == TConsoleUse::Command && !ConnectOutputToConsole()) {
    TOutputCapture capture;
    std::string reason;
    if (capture.Begin(reason)) {
      ShowUtf8OnConsole();
      const int status = RunProgram(count, utf8Argv.data(), platform);
      const std::string printed = capture.End();
      if (!printed.empty()) ShowPrinted(printed, status);
      return status;
    }
  }
  ShowUtf8OnConsole();
  return RunProgram(count, utf8Argv.data(), platform);
}

}  // namespace vorelan
