// Handing the process over to another program (exec): the same process, the
// same arguments, environment and open files, another program.
#pragma once

#include <string>

namespace vorelan {

// Replaces this process with the program AName, looked for first in the
// folder of the running program, then on PATH; AArgv (null-terminated) is
// passed on unchanged. Returns only when neither could be started, with
// AReason saying why.
void HandOverToProgram(const std::string& AName, char** AArgv, std::string& AReason);

}  // namespace vorelan
