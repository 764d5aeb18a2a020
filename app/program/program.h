// vorelan-server from its command line to its exit status: the options,
// -C, --init, --maintenance, and the server itself, with its windows or
// without, on whatever system APlatform stands for.
#pragma once

#include "app/program/server_platform.h"

namespace vorelan {

// The whole program; answers its exit status (0, 1 when it cannot start or
// the final save fails, 2 for a wrong command line).
int RunProgram(int argc, char** argv, TServerPlatform& APlatform);

}  // namespace vorelan
