// The command line of vorelan-server: what it asks for, or why it is wrong.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vorelan {

struct TOptions {
  std::optional<std::string> DataDir;
  bool Headless = false;
  bool Init = false;
  bool Help = false;
  bool Version = false;
  std::optional<std::string> Maintenance;
  // --maintenance as-of MOMENT FILE
  std::string AsOfMoment;
  std::string AsOfFile;
  // --maintenance undo --source SOURCE --since MOMENT [--apply]
  std::string UndoSource;
  std::string UndoSince;
  bool UndoApply = false;
  // The Windows program's own (TOptionSet::Windows).
  bool InstallService = false;    // --install-service
  bool UninstallService = false;  // --uninstall-service
  bool Service = false;           // --service: the Service Control Manager starts it so
  bool Stop = false;              // --stop: every running server of this PC
  std::string Error;              // not empty when the command line is wrong
};

// The options every build has, or those and the Windows program's own: the
// service, and the stop of the running servers an installer needs.
enum class TOptionSet { Common, Windows };

// Reads the arguments after the program's name.
TOptions ParseOptions(const std::vector<std::string>& Args, TOptionSet ASet = TOptionSet::Common);

// The text of --help, ending with a newline.
const char* UsageText(TOptionSet ASet = TOptionSet::Common);

}  // namespace vorelan
