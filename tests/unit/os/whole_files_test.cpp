// The one-call helpers over the seam: a whole file read and split into
// lines, replaced whole or not at all, linked or else copied, and a folder's
// write probe; each checked on the system's seam and on one that fails.
#include "platform/os/whole_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/faulty_file_system.h"
#include "tests/support/temp_dir.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace vorelan {
namespace {

namespace fs = std::filesystem;

using testing::OfKind;
using testing::TCallKind;
using testing::TFaultyFileSystem;
using testing::TTempDir;
using testing::Utf8Name;
using testing::WriteWholeFile;

class WholeFilesTest : public ::testing::Test {
 protected:
  std::string PathOf(const std::string& Name) const { return Utf8Name(fDir / fs::path(Name)); }
  std::string OnDisk(const std::string& Name) const { return testing::ReadWholeFile(fDir / Name); }

  TTempDir fDir;
  TFaultyFileSystem fFiles;
};

TEST_F(WholeFilesTest, AWholeFileIsReadByteForBytePastEveryPiece) {
  // Longer than the pieces it is read in, and not a multiple of them.
  std::string bytes;
  for (size_t i = 0; i < 200001; ++i) bytes += static_cast<char>(i % 251);
  WriteWholeFile(fDir / "Articles.xml", bytes);
  WriteWholeFile(fDir / "empty.txt", "");
  std::string read = "stale";
  std::string reason;
  ASSERT_TRUE(ReadWholeFile(fFiles, PathOf("Articles.xml"), read, reason)) << reason;
  EXPECT_EQ(read, bytes);
  ASSERT_TRUE(ReadWholeFile(fFiles, PathOf("empty.txt"), read, reason)) << reason;
  EXPECT_EQ(read, "");

  EXPECT_FALSE(ReadWholeFile(fFiles, PathOf("missing.xml"), read, reason));
  EXPECT_EQ(reason.rfind("ouverture de " + PathOf("missing.xml") + " : ", 0), 0u) << reason;
  // A read that fails part way gives nothing, not a cut file.
  fFiles.FailCall(2, OfKind(TCallKind::ReadAt));
  EXPECT_FALSE(ReadWholeFile(fFiles, PathOf("Articles.xml"), read, reason));
  EXPECT_EQ(read, "");
  EXPECT_EQ(reason, "panne simulée : ReadAt de " + PathOf("Articles.xml"));
}

TEST_F(WholeFilesTest, TextLinesEndAtEveryLineEndAndNoneWhenTheFileCannotBeRead) {
  WriteWholeFile(fDir / "Parametres.ini", "[Port]\r\nPort=8000\nlone\rlast");
  std::vector<std::string> lines{"stale"};
  ASSERT_TRUE(LoadTextLines(fFiles, PathOf("Parametres.ini"), lines));
  EXPECT_EQ(lines, (std::vector<std::string>{"[Port]", "Port=8000", "lone", "last"}));

  fFiles.FailCall(0, OfKind(TCallKind::OpenForReading));
  EXPECT_FALSE(LoadTextLines(fFiles, PathOf("Parametres.ini"), lines));
  EXPECT_TRUE(lines.empty());
}

TEST_F(WholeFilesTest, AReplacementThatFailsAtAnyCallLeavesTheOldFileWholeAndNoTemporary) {
  WriteWholeFile(fDir / "NewBarCodes.txt", "old");
  std::string reason;
  ASSERT_TRUE(ReplaceFileWith(fFiles, PathOf("NewBarCodes.txt"), "new", reason)) << reason;
  const size_t calls = fFiles.Calls();
  EXPECT_EQ(OnDisk("NewBarCodes.txt"), "new");
  // Every call but the last (the folder's sync, after the rename) keeps
  // the file as it was.
  for (size_t failed = 0; failed + 1 < calls; ++failed) {
    SCOPED_TRACE(failed);
    WriteWholeFile(fDir / "NewBarCodes.txt", "old");
    fFiles.FailCall(failed);
    EXPECT_FALSE(ReplaceFileWith(fFiles, PathOf("NewBarCodes.txt"), "new", reason));
    EXPECT_EQ(OnDisk("NewBarCodes.txt"), "old");
    EXPECT_EQ(fDir.Names(), std::vector<std::string>{"NewBarCodes.txt"});
  }
}

TEST_F(WholeFilesTest, ABackupIsALinkOrElseACopyAndAFailedCopyLeavesNothing) {
  WriteWholeFile(fDir / "Articles.xml", "monday");
  std::string reason;
  ASSERT_TRUE(LinkOrCopyFile(fFiles, PathOf("Articles.xml"), PathOf("linked.xml"), reason))
      << reason;
  TFileIdentity original;
  TFileIdentity linked;
  ASSERT_TRUE(fFiles.IdentityOf(PathOf("Articles.xml"), original));
  ASSERT_TRUE(fFiles.IdentityOf(PathOf("linked.xml"), linked));
  EXPECT_TRUE(linked.SameFileAs(original));

  // No link to be had, as on another file system: a copy of its own.
  fFiles.FailCall(0, OfKind(TCallKind::Link));
  ASSERT_TRUE(LinkOrCopyFile(fFiles, PathOf("Articles.xml"), PathOf("copied.xml"), reason))
      << reason;
  TFileIdentity copied;
  ASSERT_TRUE(fFiles.IdentityOf(PathOf("copied.xml"), copied));
  EXPECT_FALSE(copied.SameFileAs(original));
  EXPECT_EQ(OnDisk("copied.xml"), "monday");

  fFiles.FailCall(0, OfKind(TCallKind::Link));
  fFiles.FailCall(0, OfKind(TCallKind::AppendFrom));
  EXPECT_FALSE(LinkOrCopyFile(fFiles, PathOf("Articles.xml"), PathOf("failed.xml"), reason));
  EXPECT_EQ(reason.rfind("panne simulée : AppendFrom de " + PathOf("failed.xml"), 0), 0u) << reason;
  EXPECT_EQ(fDir.Names(), (std::vector<std::string>{"Articles.xml", "copied.xml", "linked.xml"}));
}

TEST_F(WholeFilesTest, AWriteProbeLeavesNothingAndSaysTheSystemsReason) {
  std::string reason;
  EXPECT_TRUE(CanCreateAndRemoveFileIn(fFiles, Utf8Name(fDir.Path()), ".write-check", reason))
      << reason;
  EXPECT_TRUE(fDir.Names().empty());
  const std::vector<testing::TCall> log = fFiles.Log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].Kind, TCallKind::CreateTemporary);
  EXPECT_EQ(log[0].Name, Utf8Name(fDir.Path()) + "/.write-check");

  EXPECT_FALSE(CanCreateAndRemoveFileIn(fFiles, PathOf("missing"), ".write-check", reason));
  // The system's words alone, without the door's.
  EXPECT_EQ(reason.find(" : "), std::string::npos) << reason;
  EXPECT_FALSE(reason.empty());
  // A probe that could not be removed fails too.
  fFiles.FailCall(0, OfKind(TCallKind::Remove));
  EXPECT_FALSE(CanCreateAndRemoveFileIn(fFiles, Utf8Name(fDir.Path()), ".write-check", reason));
}

#ifndef _WIN32
mode_t ModeOf(const std::string& Name) {
  struct stat st;
  return ::stat(Name.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

mode_t ProcessUmask() {
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

TEST_F(WholeFilesTest, ANewFileTakesThePermissionsAskedAndAReplacedOneKeepsItsOwn) {
  std::string reason;
  ASSERT_TRUE(ReplaceFileWith(fFiles, PathOf("fixed.xml"), "a", reason)) << reason;
  ASSERT_TRUE(ReplaceFileWith(fFiles, PathOf("as_new.ini"), "a", reason,
                              {.Like = "", .AsNewFileWhenAbsent = true}))
      << reason;
  EXPECT_EQ(ModeOf(PathOf("fixed.xml")), 0644u);
  EXPECT_EQ(ModeOf(PathOf("as_new.ini")), 0666u & ~ProcessUmask());

  ASSERT_EQ(::chmod(PathOf("fixed.xml").c_str(), 0600), 0);
  ASSERT_TRUE(ReplaceFileWith(fFiles, PathOf("fixed.xml"), "b", reason,
                              {.Like = "", .AsNewFileWhenAbsent = true}))
      << reason;
  EXPECT_EQ(ModeOf(PathOf("fixed.xml")), 0600u);

  // A backup copied keeps the permissions of what it copies.
  fFiles.FailCall(0, OfKind(TCallKind::Link));
  ASSERT_TRUE(LinkOrCopyFile(fFiles, PathOf("fixed.xml"), PathOf("copy.xml"), reason)) << reason;
  EXPECT_EQ(ModeOf(PathOf("copy.xml")), 0600u);
}
#endif

}  // namespace
}  // namespace vorelan
