// On Windows one program carries the windows and the headless server alike,
// so there is never another program to hand over to.
#include "platform/os/program_handover.h"

namespace vorelan {

void HandOverToProgram(const std::string& AName, char**, std::string& AReason) {
  AReason = "cannot start " + AName + " (no hand-over on Windows)";
}

}  // namespace vorelan
