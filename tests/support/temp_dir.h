// A fresh temporary directory for one test or benchmark, optionally made the
// current directory (the server reads and writes ./Data and ./trace.txt), and
// removed with everything in it at the end; and whole-file reads and writes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vorelan::testing {

// Whether a TTempDir becomes the current directory while it lives.
enum class TDirUse { Aside, AsCurrent };

class TTempDir {
 public:
  // A new empty directory under the system's temporary folder. AsCurrent:
  // entered now, and the previous current directory is restored at the end.
  explicit TTempDir(TDirUse Use = TDirUse::Aside);
  // Leaves it if entered, gives back write permission a test may have taken
  // away, and removes it with its content.
  ~TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  const std::filesystem::path& Path() const { return fPath; }
  // A path inside the directory.
  std::filesystem::path operator/(const std::filesystem::path& Name) const { return fPath / Name; }
  // The names directly inside it, sorted: what a test left behind.
  std::vector<std::string> Names() const;

 private:
  std::filesystem::path fPath;
  std::filesystem::path fPrevious;  // empty unless entered
};

// A path as the program names files, UTF-8 on every system, and back.
std::string Utf8Name(const std::filesystem::path& Path);
std::filesystem::path FromUtf8Name(const std::string& Name);

// The whole content of a file, byte for byte; "" when it cannot be read.
std::string ReadWholeFile(const std::filesystem::path& Path);
// Replaces a file's content with Text, byte for byte.
void WriteWholeFile(const std::filesystem::path& Path, const std::string& Text);

}  // namespace vorelan::testing
