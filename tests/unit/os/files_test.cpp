// Listing a folder's regular files, as the start-up does to find the
// temporary files a crash left, and removing one.
#include "platform/os/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace vorelan {
namespace {

namespace fs = std::filesystem;

using testing::ReadWholeFile;
using testing::TTempDir;
using testing::WriteWholeFile;

std::vector<std::string> Sorted(std::vector<std::string> Names) {
  // The system lists a folder in no set order, so the names are sorted before they are compared.
  std::sort(Names.begin(), Names.end());
  return Names;
}

TEST(Files, OnlyRegularFilesAreListed) {
  TTempDir dir;
  WriteWholeFile(dir / "Articles.xml.Ab12Cd", "half");
  WriteWholeFile(dir / "Articles.xml", "whole");
  fs::create_directory(dir / "Articles.xml.Folder");
  // This link leads to a regular file and is still left out: the entry itself is judged, not what
  // it points to. The next one leads nowhere.
  fs::create_symlink("Articles.xml", dir / "Articles.xml.Link12");
  fs::create_symlink("nowhere", dir / "Articles.xml.Gone12");
  ASSERT_EQ(mkfifo((dir / "Articles.xml.Fifo12").c_str(), 0600), 0);

  EXPECT_EQ(Sorted(RegularFilesIn(dir.Path())),
            (std::vector<std::string>{"Articles.xml", "Articles.xml.Ab12Cd"}));
  // A missing folder gives an empty list, the same as a folder without files.
  EXPECT_TRUE(RegularFilesIn((dir / "missing").string()).empty());

  std::string reason;
  EXPECT_TRUE(RemoveFile((dir / "Articles.xml.Ab12Cd").string(), reason));
  // Removing a file that is already gone is a failure, and the reason is the system's own text.
  EXPECT_FALSE(RemoveFile((dir / "Articles.xml.Ab12Cd").string(), reason));
  EXPECT_EQ(reason, "No such file or directory");
  EXPECT_EQ(RegularFilesIn(dir.Path()), std::vector<std::string>{"Articles.xml"});
}

}  // namespace
}  // namespace vorelan
