// The command line on POSIX: the bytes as they came, UTF-8 by convention.
#include "platform/os/program_arguments.h"

namespace vorelan {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

void ShowUtf8OnConsole() {}

}  // namespace vorelan
