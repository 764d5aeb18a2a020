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
  std::string Error;  // not empty when the command line is wrong
};

// Reads the arguments after the program's name.
TOptions ParseOptions(const std::vector<std::string>& Args);

// The text of --help, ending with a newline.
const char* UsageText();

}  // namespace vorelan
