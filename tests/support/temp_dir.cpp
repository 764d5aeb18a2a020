#include "tests/support/temp_dir.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace vorelan::testing {

namespace fs = std::filesystem;

TTempDir::TTempDir(TDirUse Use) {
  std::string pattern = (fs::temp_directory_path() / "vorelan-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return;
  fPath = pattern;
  if (Use == TDirUse::AsCurrent) {
    fPrevious = fs::current_path();
    fs::current_path(fPath);
  }
}

TTempDir::~TTempDir() {
  std::error_code ignored;
  if (!fPrevious.empty()) fs::current_path(fPrevious, ignored);
  if (fPath.empty()) return;
  fs::permissions(fPath, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(fPath, ignored);
}

std::vector<std::string> TTempDir::Names() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(fPath)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadWholeFile(const fs::path& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void WriteWholeFile(const fs::path& Path, const std::string& Text) {
  std::ofstream(Path, std::ios::binary) << Text;
}

}  // namespace vorelan::testing
