// Replacing a file whole or not at all.
#include "base/latomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/server_process.h"

namespace vorelan {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps line ends as they are. A missing file and an empty one both read as "".
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The names in the folder, so a test sees any temporary file left behind.
std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  // A directory iterator promises no order, so the names are sorted before any comparison.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(AtomicFile, ReplacesTheContentAndKeepsThePermissions) {
  e2e::TTempDir dir;
  const fs::path file = dir.Path() / "history.txt";
  std::ofstream(file) << "old";
  ::chmod(file.c_str(), 0600);
  std::string reason;
  // The "end" after 200000 characters shows up a write that stopped short.
  ASSERT_TRUE(ReplaceFileWith(file, std::string(200000, 'x') + "end", reason)) << reason;
  EXPECT_EQ(ReadAll(file), std::string(200000, 'x') + "end");
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The mask drops the file type and keeps the permission bits together with set-id and sticky, so
  // an added special bit would fail too.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"history.txt"});
}

TEST(AtomicFile, ANewFileIsCreatedReadableByAll) {
  e2e::TTempDir dir;
  const fs::path file = dir.Path() / "new.txt";
  std::string reason;
  ASSERT_TRUE(ReplaceFileWith(file, "a\r\n", reason)) << reason;
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST(AtomicFile, AFailedReplacementLeavesTheOldFileAndNoTemporary) {
  e2e::TTempDir dir;
  // A folder in the way: the rename over it fails at the last step.
  const fs::path target = dir.Path() / "busy";
  fs::create_directory(target);
  // The file inside makes the folder non-empty and shows afterwards that its content was not
  // touched.
  std::ofstream(target / "inside") << "kept";
  std::string reason;
  EXPECT_FALSE(ReplaceFileWith(target, "new", reason));
  EXPECT_NE(reason.find("remplacement du fichier"), std::string::npos) << reason;
  EXPECT_EQ(ReadAll(target / "inside"), "kept");
  EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"busy"});

  // Here the parent folder does not exist, so the failure comes at the first step, before there is
  // anything to rename.
  EXPECT_FALSE(ReplaceFileWith(dir.Path() / "missing" / "file", "new", reason));
  EXPECT_NE(reason.find("création du fichier temporaire impossible"), std::string::npos);
}

TEST(AtomicFile, AnAbandonedReplacementRemovesItsTemporary) {
  e2e::TTempDir dir;
  const fs::path file = dir.Path() / "catalogue.xml";
  std::ofstream(file) << "old";
  {
    // The inner scope ends without the replacement being completed: the destructor alone must drop
    // the half-written temporary, and "old" must survive.
    TAtomicFileWriter writer;
    std::string reason;
    ASSERT_TRUE(writer.Open(file, reason));
    writer.Write("half");
  }
  EXPECT_EQ(ReadAll(file), "old");
  EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"catalogue.xml"});
}

}  // namespace
}  // namespace vorelan
