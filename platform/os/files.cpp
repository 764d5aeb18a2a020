// What the file system offers the same way everywhere, through the standard
// library.
#include "platform/os/files.h"

#include <filesystem>

namespace vorelan {

std::vector<std::string> RegularFilesIn(const std::string& AFolder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const std::filesystem::directory_entry& entry :
       std::filesystem::directory_iterator(AFolder, error)) {
    // A link or a folder is not a file of ours, whatever it leads to.
    std::error_code statError;
    if (!entry.is_regular_file(statError) || entry.is_symlink(statError)) continue;
    names.push_back(entry.path().filename().string());
  }
  return names;
}

}  // namespace vorelan
