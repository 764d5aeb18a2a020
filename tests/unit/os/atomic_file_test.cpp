// Replacing a file whole or not at all.
#include "platform/os/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/file_system.h"

#include "tests/support/file_size_limit.h"
#include "tests/support/temp_dir.h"

namespace vorelan {
namespace {

namespace fs = std::filesystem;

using testing::ReadWholeFile;
using testing::TFileSizeLimit;
using testing::TTempDir;
using testing::WriteWholeFile;

// The old file is set to 0600, which differs from the 0644 a new file gets below, so finding 0600
// afterwards means the mode was carried over from the replaced file.
TEST(AtomicFile, ReplacesTheContentAndKeepsThePermissions) {
  TTempDir dir;
  const fs::path file = dir / "history.txt";
  WriteWholeFile(file, "old");
  ::chmod(file.c_str(), 0600);
  std::string reason;
  // The "end" after 200000 equal bytes shows that the tail arrived too, not just a first chunk.
  ASSERT_TRUE(ReplaceFileWith(file, std::string(200000, 'x') + "end", reason)) << reason;
  EXPECT_EQ(ReadWholeFile(file), std::string(200000, 'x') + "end");
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also holds, leaving the permissions and the
  // set-id and sticky bits.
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

// Both ways of replacing need 300000 bytes under a limit of 100000, so they fail with part of the
// content written. The source is written before the limit is set, as it would not fit under it
// either.
TEST(AtomicFile, AWriteThatFailsHalfWayLeavesTheOldFileWholeAndNoTemporary) {
  TTempDir dir;
  const fs::path source = dir / "source.bin";
  WriteWholeFile(source, std::string(300000, 's'));
  struct Case {
    const char* how;
    bool (*replace)(const fs::path& Source, const fs::path& Target, std::string& Reason);
  };
  const Case cases[] = {
      {"written",
       [](const fs::path&, const fs::path& Target, std::string& Reason) {
         return ReplaceFileWith(Target, std::string(300000, 'n'), Reason);
       }},
      {"copied", [](const fs::path& Source, const fs::path& Target,
                    std::string& Reason) { return ReplaceFileWithCopy(Source, Target, Reason); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    const fs::path file = dir / "catalogue.xml";
    WriteWholeFile(file, "old content");
    // Starts at the value the check rejects, so only a replacement that reports failure passes.
    bool committed = true;
    std::string reason;
    {
      // Lives only for the replacement: the block ends before the files are read back and the next
      // case writes its own.
      TFileSizeLimit fullDisk(100000);
      ASSERT_TRUE(fullDisk.Set());
      committed = c.replace(source, file, reason);
    }
    EXPECT_FALSE(committed);
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(ReadWholeFile(file), "old content");
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"catalogue.xml", "source.bin"}));
  }
}

TEST(AtomicFile, ItsTemporaryFilesAreToldFromEveryOtherName) {
  TTempDir dir;
  const fs::path file = dir / "Articles.xml";
  std::string tempName;
  std::string reason;
  const std::unique_ptr<TFile> temporary =
      SystemFileSystem().CreateTemporary(file.string(), tempName, reason);
  ASSERT_NE(temporary, nullptr) << reason;
  // Articles.xml itself is never created here, so every name listed has to pass as a temporary
  // one.
  for (const std::string& name : dir.Names()) {
    EXPECT_TRUE(IsTemporaryNameFor(name, "Articles.xml")) << name;
  }
  struct Case {
    const char* name;
    bool temporary;
  };
  // A match needs the exact target name, a dot, then six letters or digits: "aB3dE9x" has seven,
  // "bak" three, "aB-dE9" a dash, and "XaB3dE9" lacks the dot.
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
