// Files and folders by name on Windows: UTF-8 names through the wide API,
// either slash, and backups' links that outlive the file they were taken of,
// through the system's file system seam and the working directory.
#include "platform/os/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/file_system.h"
#include "platform/os/whole_files.h"
#include "tests/support/temp_dir.h"

namespace vorelan {
namespace {

namespace fs = std::filesystem;

using testing::ReadWholeFile;
using testing::TTempDir;
using testing::Utf8Name;
using testing::WriteWholeFile;

TEST(WindowsFiles, Utf8NamesAreListedTakenAndRemovedAsTheyAre) {
  TTempDir dir;
  // The UTF-8 bytes are copied into a u8string because a path made from a plain std::string would
  // be read in the process's code page, and the file on disk would then get another name than the
  // one looked for.
  const std::string accented = "Crème été.xml.Ab12Cd";
  WriteWholeFile(dir / fs::path(std::u8string(accented.begin(), accented.end())), "half");
  WriteWholeFile(dir / "Articles.xml", "whole");
  fs::create_directory(dir / "Articles.xml.Folder");

  TFileSystem& files = SystemFileSystem();
  std::vector<std::string> names;
  std::string reason;
  ASSERT_TRUE(files.ListFolder(Utf8Name(dir.Path()), names, reason)) << reason;
  // Sorted so that the comparison does not hang on the order the folder is listed in. The
  // subfolder is left out of the listing, yet NameIsTaken below counts it as a taken name.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Articles.xml", accented}));
  // The two names from the first listing are still in the vector, so this also checks that a
  // failed listing empties it.
  EXPECT_FALSE(files.ListFolder(Utf8Name(dir / "missing"), names, reason));
  EXPECT_TRUE(names.empty());

  const std::string file = Utf8Name(dir.Path()) + "\\" + accented;
  EXPECT_TRUE(files.NameIsTaken(file));
  EXPECT_TRUE(files.NameIsTaken(Utf8Name(dir / "Articles.xml.Folder")));
  EXPECT_TRUE(files.Remove(file, reason)) << reason;
  EXPECT_FALSE(files.NameIsTaken(file));
  // Cleared so that the words checked below can only come from removing a file that is already
  // gone.
  reason.clear();
  EXPECT_FALSE(files.Remove(file, reason));
  EXPECT_FALSE(SystemWordsOf(reason).empty()) << reason;
}

TEST(WindowsFiles, ALinkedBackupKeepsItsContentWhenTheFileIsReplaced) {
  TTempDir dir;
  const std::string catalogue = Utf8Name(dir / "Articles.xml");
  const std::string backups = Utf8Name(dir / "Backups");
  TFileSystem& files = SystemFileSystem();
  std::string reason;
  ASSERT_TRUE(ReplaceFileWith(files, catalogue, "monday", reason)) << reason;
  ASSERT_TRUE(files.MakeFolderLike(backups, Utf8Name(dir.Path()), reason)) << reason;
  EXPECT_TRUE(files.MakeFolderLike(backups, Utf8Name(dir.Path()), reason)) << reason;  // there
  ASSERT_TRUE(LinkOrCopyFile(files, catalogue, backups + "/Articles-monday.xml", reason)) << reason;
  // The new content arrives as another file under the same name. Written into the old file
  // instead, it would show through the link too, and the backup would read "tuesday".
  ASSERT_TRUE(ReplaceFileWith(files, catalogue, "tuesday", reason)) << reason;
  EXPECT_EQ(ReadWholeFile(dir / "Backups" / "Articles-monday.xml"), "monday");
  EXPECT_EQ(ReadWholeFile(dir / "Articles.xml"), "tuesday");
  // The parent "no" is missing as well: one folder is made, never the chain above it.
  EXPECT_FALSE(files.MakeFolderLike(Utf8Name(dir / "no" / "such"), Utf8Name(dir.Path()), reason));
  EXPECT_NE(reason.find("création du dossier "), std::string::npos) << reason;
}

TEST(WindowsFiles, TheWorkingDirectoryTakesUtf8AndBackslashes) {
  TTempDir dir;
  const fs::path inner = dir / fs::path(u8"Données") / "Pharmacie";
  fs::create_directories(inner);
  const fs::path before = fs::current_path();
  std::string reason;
  ASSERT_TRUE(ChangeWorkingDirectory(Utf8Name(dir.Path()) + "\\Données\\Pharmacie", reason))
      << reason;
  EXPECT_TRUE(fs::equivalent(fs::current_path(), inner));
  EXPECT_TRUE(CanCreateAndRemoveFileIn(SystemFileSystem(), ".", ".probe", reason)) << reason;
  // The working directory belongs to the whole process, and Windows does not remove a folder that
  // is some process's current one, so it is put back before the temporary folder goes.
  fs::current_path(before);
  EXPECT_FALSE(ChangeWorkingDirectory(Utf8Name(dir / "missing"), reason));
  EXPECT_FALSE(reason.empty());
}

}  // namespace
}  // namespace vorelan
