#include "platform/application.h"

namespace vorelan {

std::string TApplication::TitleFromExecutable(const std::string& executablePath) {
  // Both separators: the same catalogue tools run on Windows paths too.
  const size_t slash = executablePath.find_last_of("/\\");
  std::string name = slash == std::string::npos ? executablePath : executablePath.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  // A leading dot (".hidden") is part of the name, not an extension.
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

}  // namespace vorelan
