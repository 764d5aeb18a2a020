// The start-up's removal of temporary files left by crashes: exactly the
// names the atomic writer gives beside the catalogue, the barcode history
// and the dated backups, and nothing else.
#include "app/program/abandoned_temporary_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/faulty_file_system.h"
#include "tests/support/temp_dir.h"

namespace vorelan::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> NamesIn(const fs::path& Folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(Folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(AbandonedTemporaryFiles, OnlyOurOwnTemporaryFilesAreRemoved) {
  TTempDir dir(TDirUse::AsCurrent);
  fs::create_directories("Data/Backups");
  const std::vector<std::string> ours = {"Data/Articles.xml.Ab12Cd", "Data/Articles.xml.zzzzzz",
                                         "Data/NewBarCodes.txt.9QwErT",
                                         "Data/Backups/Articles-2024-03-10.xml.aB3dE9"};
  const std::vector<std::string> others = {"Data/Articles.xml",
                                           "Data/Articles.xml.bak",
                                           "Data/Articles.xml.Ab12Cd7",
                                           "Data/Articles.xml.Ab-2Cd",
                                           "Data/Parametres.ini.Ab12Cd",
                                           "Data/Articles.xmlAb12Cd",
                                           "Data/Backups/Articles-2024-03-10.xml",
                                           "Data/Backups/Articles-keep.xml.Ab12Cd"};
  for (const std::string& name : ours) WriteWholeFile(name, "half written");
  for (const std::string& name : others) WriteWholeFile(name, "kept");
  // Of that name, but a folder and a link are not files we wrote.
  fs::create_directory("Data/NewBarCodes.txt.Folder");
  fs::create_symlink("Articles.xml", "Data/Articles.xml.Link12");

  const std::string line = RemoveAbandonedTemporaryFiles();
  for (const std::string& name : ours) {
    EXPECT_FALSE(fs::exists(name)) << name;
    EXPECT_NE(line.find("./" + name), std::string::npos) << line;
  }
  for (const std::string& name : others) EXPECT_EQ(ReadWholeFile(name), "kept") << name;
  EXPECT_TRUE(fs::is_directory("Data/NewBarCodes.txt.Folder"));
  EXPECT_TRUE(fs::is_symlink("Data/Articles.xml.Link12"));
  EXPECT_NE(line.find("fichiers temporaires abandonnés"), std::string::npos) << line;

  // Nothing left to remove: nothing to say.
  EXPECT_EQ(RemoveAbandonedTemporaryFiles(), "");
  EXPECT_EQ(NamesIn("Data/Backups"),
            (std::vector<std::string>{"Articles-2024-03-10.xml", "Articles-keep.xml.Ab12Cd"}));
}

// Through the seam it is given: one it cannot remove is kept and named with
// the system's words, a folder it cannot read holds nothing to remove.
TEST(AbandonedTemporaryFiles, WhatTheSeamCannotRemoveOrListIsLeftAsItIs) {
  TTempDir dir(TDirUse::AsCurrent);
  fs::create_directories("Data");
  WriteWholeFile("Data/Articles.xml.Ab12Cd", "half written");
  TFaultyFileSystem files;
  files.FailCall(0, OfKind(TCallKind::ListFolder));
  EXPECT_EQ(RemoveAbandonedTemporaryFiles(files), "");
  files.FailCall(0, OfKind(TCallKind::Remove));
  EXPECT_EQ(RemoveAbandonedTemporaryFiles(files),
            "Vorelan_Server.StartUp : fichiers temporaires abandonnés par un arrêt brutal, "
            "impossibles à supprimer : ./Data/Articles.xml.Ab12Cd (Remove de "
            "./Data/Articles.xml.Ab12Cd)");
  EXPECT_EQ(ReadWholeFile("Data/Articles.xml.Ab12Cd"), "half written");
  EXPECT_NE(RemoveAbandonedTemporaryFiles(files).find(", supprimés : ./Data/Articles.xml.Ab12Cd"),
            std::string::npos);
}

TEST(AbandonedTemporaryFiles, ADataFolderWithoutBackupsOrLeftoversSaysNothing) {
  TTempDir dir(TDirUse::AsCurrent);
  fs::create_directories("Data");
  WriteWholeFile("Data/Articles.xml", "kept");
  EXPECT_EQ(RemoveAbandonedTemporaryFiles(), "");
  EXPECT_EQ(NamesIn("Data"), std::vector<std::string>{"Articles.xml"});
}

}  // namespace
}  // namespace vorelan::testing
