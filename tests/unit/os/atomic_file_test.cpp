// Replacing a file whole or not at all.
#include "platform/os/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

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

TEST(AtomicFile, ReplacesTheContentAndKeepsThePermissions) {
  TTempDir dir;
  const fs::path file = dir / "history.txt";
  WriteWholeFile(file, "old");
  ::chmod(file.c_str(), 0600);
  std::string reason;
  ASSERT_TRUE(ReplaceFileWith(file, std::string(200000, 'x') + "end", reason)) << reason;
  EXPECT_EQ(ReadWholeFile(file), std::string(200000, 'x') + "end");
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"history.txt"});
}

TEST(AtomicFile, ANewFileIsCreatedReadableByAll) {
  TTempDir dir;
  const fs::path file = dir / "new.txt";
  std::string reason;
  ASSERT_TRUE(ReplaceFileWith(file, "a\r\n", reason)) << reason;
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST(AtomicFile, AFailedReplacementLeavesTheOldFileAndNoTemporary) {
  TTempDir dir;
  // A folder in the way: the rename over it fails at the last step.
  const fs::path target = dir / "busy";
  fs::create_directory(target);
  WriteWholeFile(target / "inside", "kept");
  std::string reason;
  EXPECT_FALSE(ReplaceFileWith(target, "new", reason));
  EXPECT_NE(reason.find("remplacement du fichier"), std::string::npos) << reason;
  EXPECT_EQ(ReadWholeFile(target / "inside"), "kept");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"busy"});

  EXPECT_FALSE(ReplaceFileWith(dir / "missing" / "file", "new", reason));
  EXPECT_NE(reason.find("création du fichier temporaire impossible"), std::string::npos);
}

TEST(AtomicFile, AnAbandonedReplacementRemovesItsTemporary) {
  TTempDir dir;
  const fs::path file = dir / "catalogue.xml";
  WriteWholeFile(file, "old");
  {
    TAtomicFileWriter writer;
    std::string reason;
    ASSERT_TRUE(writer.Open(file, reason));
    writer.Write("half");
  }
  EXPECT_EQ(ReadWholeFile(file), "old");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"catalogue.xml"});
}

TEST(AtomicFile, ItsTemporaryFilesAreToldFromEveryOtherName) {
  TTempDir dir;
  const fs::path file = dir / "Articles.xml";
  TAtomicFileWriter writer;
  std::string reason;
  ASSERT_TRUE(writer.Open(file, reason)) << reason;
  for (const std::string& name : dir.Names()) {
    EXPECT_TRUE(IsTemporaryNameFor(name, "Articles.xml")) << name;
  }
  struct Case {
    const char* name;
    bool temporary;
  };
  const Case cases[] = {
      {"Articles.xml.aB3dE9", true},   {"Articles.xml.bak", false},
      {"Articles.xml.aB3dE9x", false}, {"Articles.xml.aB-dE9", false},
      {"Articles.xml", false},         {"Articles.xmlXaB3dE9", false},
      {"articles.xml.aB3dE9", false},  {"NewBarCodes.txt.aB3dE9", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsTemporaryNameFor(c.name, "Articles.xml"), c.temporary) << c.name;
  }
}

}  // namespace
}  // namespace vorelan
