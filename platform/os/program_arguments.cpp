/*
 * Builds an argv-style array that borrows the strings' own buffers, so they must outlive it
 * unchanged.
 */
#include "platform/os/program_arguments.h"

namespace vorelan {

std::vector<char*> ArgumentPointers(std::vector<std::string>& AArguments) {
  std::vector<char*> pointers;
  for (std::string& argument : AArguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace vorelan
