/*
 * Makes a randomly named directory, enters it if asked, and deletes it on destruction; the free
 * functions convert path names to and from UTF-8 and read and write whole files in binary. The
 * constructor sets fPrevious only when it enters the directory, which tells the destructor whether
 * to go back.
 */
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

namespace vorelan::testing {

namespace fs = std::filesystem;

TTempDir::TTempDir(TDirUse Use) {
  // A name drawn at random until one is new: create_directory says whether
  // it made the folder, on every system.
  std::random_device random;
  std::uniform_int_distribution<unsigned> pick(0, 0xFFFFFF);
  const fs::path base = fs::temp_directory_path();
  for (int attempt = 0; attempt < 100 && fPath.empty(); ++attempt) {
    char name[32];
    // Six hex digits, padded with zeros: a draw of 42 gives "vorelan-test-00002a".
    std::snprintf(name, sizeof name, "vorelan-test-%06x", pick(random));
    std::error_code error;
    if (fs::create_directory(base / name, error)) fPath = base / name;
  }
  // Still empty after 100 failed tries; the destructor then removes nothing.
  if (fPath.empty()) return;
  if (Use == TDirUse::AsCurrent) {
    fPrevious = fs::current_path();
    fs::current_path(fPath);
  }
}

TTempDir::~TTempDir() {
  std::error_code ignored;
  // Goes back before the removal, so the process is not left in a deleted directory. The error
  // codes keep the destructor from throwing.
  if (!fPrevious.empty()) fs::current_path(fPrevious, ignored);
  if (fPath.empty()) return;
  fs::permissions(fPath, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(fPath, ignored);
}

std::vector<std::string> TTempDir::Names() const {
  std::vector<std::string> names;
  // UTF-8, as the program names files, on every system.
  for (const auto& entry : fs::directory_iterator(fPath)) {
    const std::u8string name = entry.path().filename().u8string();
    names.emplace_back(name.begin(), name.end());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string Utf8Name(const std::filesystem::path& Path) {
  const std::u8string name = Path.u8string();
  return std::string(name.begin(), name.end());
}

std::filesystem::path FromUtf8Name(const std::string& Name) {
  return std::filesystem::path(std::u8string(Name.begin(), Name.end()));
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
