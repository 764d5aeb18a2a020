// What the file system offers the same way everywhere, through the standard
// library.
#include "platform/os/files.h"

#include <filesystem>

namespace vorelan {

namespace {

// Names are UTF-8 everywhere in the program; a path's own narrow form is the
// system's code page on Windows, so they cross as UTF-8 explicitly.
std::filesystem::path PathOf(const std::string& AName) {
  return std::filesystem::path(std::u8string(AName.begin(), AName.end()));
}

std::string NameOf(const std::filesystem::path& APath) {
  const std::u8string name = APath.u8string();
  return std::string(name.begin(), name.end());
}

}  // namespace

std::vector<std::string> RegularFilesIn(const std::string& AFolder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const std::filesystem::directory_entry& entry :
       std::filesystem::directory_iterator(PathOf(AFolder), error)) {
    // A link or a folder is not a file of ours, whatever it leads to.
    std::error_code statError;
    if (!entry.is_regular_file(statError) || entry.is_symlink(statError)) continue;
    names.push_back(NameOf(entry.path().filename()));
  }
  return names;
}

}  // namespace vorelan
