// Files and folders by name on Windows: UTF-8 names through the wide API,
// either slash, and backups' links that outlive the file they were taken of.
#include "platform/os/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/atomic_file.h"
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
  const std::string accented = "Crème été.xml.Ab12Cd";
  WriteWholeFile(dir / fs::path(std::u8string(accented.begin(), accented.end())), "half");
  WriteWholeFile(dir / "Articles.xml", "whole");
  fs::create_directory(dir / "Articles.xml.Folder");

  std::vector<std::string> names = RegularFilesIn(Utf8Name(dir.Path()));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Articles.xml", accented}));
  EXPECT_TRUE(RegularFilesIn(Utf8Name(dir / "missing")).empty());

  const std::string file = Utf8Name(dir.Path()) + "\\" + accented;
  EXPECT_TRUE(NameIsTaken(file));
  EXPECT_TRUE(NameIsTaken(Utf8Name(dir / "Articles.xml.Folder")));
  std::string reason;
  EXPECT_TRUE(RemoveFile(file, reason)) << reason;
  EXPECT_FALSE(NameIsTaken(file));
  EXPECT_FALSE(RemoveFile(file, reason));
  EXPECT_FALSE(reason.empty());
}

TEST(WindowsFiles, ALinkedBackupKeepsItsContentWhenTheFileIsReplaced) {
  TTempDir dir;
  const std::string catalogue = Utf8Name(dir / "Articles.xml");
  const std::string backups = Utf8Name(dir / "Backups");
  std::string reason;
  ASSERT_TRUE(ReplaceFileWith(catalogue, "monday", reason)) << reason;
  ASSERT_TRUE(MakeFolderLike(backups, Utf8Name(dir.Path()), reason)) << reason;
  EXPECT_TRUE(MakeFolderLike(backups, Utf8Name(dir.Path()), reason)) << reason;  // there already
  ASSERT_TRUE(LinkOrCopyFile(catalogue, backups + "/Articles-monday.xml", reason)) << reason;
  ASSERT_TRUE(ReplaceFileWith(catalogue, "tuesday", reason)) << reason;
  EXPECT_EQ(ReadWholeFile(dir / "Backups" / "Articles-monday.xml"), "monday");
  EXPECT_EQ(ReadWholeFile(dir / "Articles.xml"), "tuesday");
  EXPECT_FALSE(MakeFolderLike(Utf8Name(dir / "no" / "such"), Utf8Name(dir.Path()), reason));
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
  EXPECT_TRUE(CanCreateAndRemoveFileIn(".", ".probe", reason)) << reason;
  fs::current_path(before);
  EXPECT_FALSE(ChangeWorkingDirectory(Utf8Name(dir / "missing"), reason));
  EXPECT_FALSE(reason.empty());
}

}  // namespace
}  // namespace vorelan
