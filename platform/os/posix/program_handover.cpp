// exec on Linux: the running program's folder from /proc/self/exe, then
// execvp's search of PATH.
#include "platform/os/program_handover.h"

#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/os/posix/system_reason.h"

namespace vorelan {

namespace {

// The folder of the running program, or "" when the system does not say.
std::string RunningProgramFolder() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "";
  const std::string program(path, static_cast<size_t>(length));
  const size_t slash = program.find_last_of('/');
  return slash == std::string::npos ? "" : program.substr(0, slash + 1);
}

}  // namespace

void HandOverToProgram(const std::string& AName, char** AArgv, std::string& AReason) {
  const std::string folder = RunningProgramFolder();
  int besideError = ENOENT;
  if (!folder.empty()) {
    const std::string beside = folder + AName;
    execv(beside.c_str(), AArgv);
    besideError = errno;
  }
  execvp(AName.c_str(), AArgv);
  const int pathError = errno;
  // The more telling reason: a program that is there but would not start
  // rather than one absent from PATH.
  AReason = posix::Failure("cannot start " + AName + " (beside this program nor on PATH)",
                           besideError != ENOENT ? besideError : pathError);
}

}  // namespace vorelan
