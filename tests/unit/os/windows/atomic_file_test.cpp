// Replacing a file whole or not at all, the Windows way: names in UTF-8
// through the wide API, and a target the program itself keeps open (as the
// catalogue writer keeps the file it wrote last) replaced all the same, or,
// where the system cannot (Wine, older Windows), once it is let go.
#include "platform/os/atomic_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/file_replacement.h"
#include "platform/os/file_system.h"
#include "tests/support/temp_dir.h"

namespace vorelan {
namespace {

namespace fs = std::filesystem;

using testing::ReadWholeFile;
using testing::TTempDir;
using testing::Utf8Name;
using testing::WriteWholeFile;

TEST(WindowsAtomicFile, AUtf8NameIsReplacedWholeAndNoTemporaryStays) {
  TTempDir dir;
  const fs::path file = dir / fs::path(u8"Pharmacie Lefèvre – stock.xml");
  WriteWholeFile(file, "old");
  std::string reason;
  ASSERT_TRUE(ReplaceFileWith(Utf8Name(file), std::string(200000, 'x') + "end\r\n", reason))
      << reason;
  EXPECT_EQ(ReadWholeFile(file), std::string(200000, 'x') + "end\r\n");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"Pharmacie Lefèvre – stock.xml"});
}

TEST(WindowsAtomicFile, AFileKeptOpenIsReplacedAndStillReadsAsItWas) {
  TTempDir dir;
  const std::string file = Utf8Name(dir / "Articles.xml");
  std::string reason;
  ASSERT_TRUE(ReplaceFileWith(file, "first version", reason)) << reason;
  // Each checkpoint copies from the file the one before wrote, kept open.
  std::unique_ptr<TFile> previous = SystemFileSystem().OpenForReading(file, reason);
  ASSERT_NE(previous, nullptr) << reason;
  for (int save = 0; save < 3; ++save) {
    SCOPED_TRACE(save);
    const std::string before = ReadWholeFile(file);
    TFileReplacement replacement(SystemFileSystem());
    ASSERT_TRUE(replacement.Begin(file, reason)) << reason;
    ASSERT_TRUE(replacement.File().Append("<", reason));
    ASSERT_TRUE(replacement.File().AppendFrom(*previous, 0, 5, reason)) << reason;
    ASSERT_TRUE(replacement.File().Append(">" + std::to_string(save), reason));
    // Taken before the rename: Wine no longer tells the volume of a handle
    // whose file was renamed.
    TFileIdentity ofKept;
    ASSERT_TRUE(replacement.File().Identity(ofKept));
    std::unique_ptr<TFile> kept = replacement.CommitKeepingOpen(reason);
    if (!kept && replacement.TargetBusy()) {
      // The old file is still there, whole, and the new one waits.
      EXPECT_EQ(ReadWholeFile(file), before);
      previous.reset();
      kept = replacement.CommitKeepingOpen(reason);
    }
    ASSERT_NE(kept, nullptr) << reason;
    const std::string expected = "<" + before.substr(0, 5) + ">" + std::to_string(save);
    EXPECT_EQ(ReadWholeFile(file), expected);
    TFileIdentity onDisk, ofPrevious;
    ASSERT_TRUE(IdentityOf(file, onDisk));
    EXPECT_TRUE(ofKept.SameFileAs(onDisk));
    EXPECT_TRUE(ofKept.SameSizeAndTime(onDisk));
    EXPECT_TRUE(ofKept.Regular);
    if (previous && previous->Identity(ofPrevious)) {
      EXPECT_FALSE(ofPrevious.SameFileAs(onDisk));
    }
    std::string back(expected.size(), '\0');
    size_t got = 0;
    ASSERT_TRUE(kept->ReadAt(0, back.data(), back.size(), got, reason)) << reason;
    EXPECT_EQ(back.substr(0, got), expected);
    previous = std::move(kept);
  }
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"Articles.xml"});
}

// A replacement that fails: tests/unit/os/file_system_test.cpp, on every
// system.
TEST(WindowsAtomicFile, AnAbandonedReplacementLeavesTheOldFileAndNoTemporary) {
  TTempDir dir;
  std::string reason;
  const fs::path file = dir / "catalogue.xml";
  WriteWholeFile(file, "old");
  {
    TFileReplacement replacement(SystemFileSystem());
    ASSERT_TRUE(replacement.Begin(Utf8Name(file), reason)) << reason;
    ASSERT_TRUE(replacement.File().Append("half", reason));
  }
  EXPECT_EQ(ReadWholeFile(file), "old");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"catalogue.xml"});
}

}  // namespace
}  // namespace vorelan
