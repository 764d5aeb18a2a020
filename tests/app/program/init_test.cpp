// --init through the file system seam: each new file whole or not at all
// wherever the run is cut, a file already there left alone, and (POSIX) the
// permissions any new file or folder gets.
#include "app/program/init.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/catalogue/data_files.h"
#include "app/program/default_settings.h"
#include "platform/os/atomic_file.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/message_capture.h"
#include "tests/support/temp_dir.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace vorelan::testing {
namespace {

const std::string kEmptyCatalogue =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<catalogue>\r\n  <articles/>\r\n"
    "</catalogue>\r\n";

// The files --init makes and what each must hold.
std::vector<std::pair<std::string, std::string>> NewFiles() {
  return {{CONST_PARAMETRE_FILENAME, DefaultSettingsText()},
          {CONST_ARTICLES_XML_FILENAME, kEmptyCatalogue}};
}

class InitTest : public ::testing::Test {
 protected:
  TTempDir fDir{TDirUse::AsCurrent};
  MessageCapture fMessages;
};

TEST_F(InitTest, AnInitCutAtAnyCallLeavesEachFileWholeOrAbsent) {
  size_t calls = 0;
  {
    TTempDir dir(TDirUse::AsCurrent);
    TFaultyFileSystem files;
    ASSERT_EQ(RunInit(files), 0);
    calls = files.Calls();
    for (const auto& [name, whole] : NewFiles()) EXPECT_EQ(ReadWholeFile(name), whole);
  }
  for (size_t cut = 0; cut < calls; ++cut) {
    SCOPED_TRACE(cut);
    TTempDir dir(TDirUse::AsCurrent);
    TFaultyFileSystem files;
    files.CrashAt(cut);
    EXPECT_EQ(RunInit(files), 1);
    for (const auto& [name, whole] : NewFiles()) {
      TFileIdentity identity;
      if (SystemFileSystem().IdentityOf(name, identity)) {
        EXPECT_EQ(ReadWholeFile(name), whole);
      }
    }
    // Run again, it ends what the cut run began.
    ASSERT_EQ(RunInit(), 0);
    for (const auto& [name, whole] : NewFiles()) EXPECT_EQ(ReadWholeFile(name), whole);
  }
}

TEST_F(InitTest, AFileAlreadyThereIsLeftAloneAndAFailedWriteLeavesNothing) {
  ASSERT_EQ(RunInit(), 0);
  WriteWholeFile(CONST_PARAMETRE_FILENAME, "the operator's");
  std::string reason;
  ASSERT_TRUE(SystemFileSystem().Remove(CONST_ARTICLES_XML_FILENAME, reason)) << reason;
  TFaultyFileSystem files;
  files.FailCall(0, OfKind(TCallKind::Append));
  EXPECT_EQ(RunInit(files), 1);
  EXPECT_EQ(ReadWholeFile(CONST_PARAMETRE_FILENAME), "the operator's");
  std::vector<std::string> names;
  ASSERT_TRUE(SystemFileSystem().ListFolder(CONST_DATA_DIRNAME, names, reason)) << reason;
  EXPECT_EQ(names, std::vector<std::string>{"Parametres.ini"});

  // A folder that cannot be made stops it before any file.
  TTempDir other(TDirUse::AsCurrent);
  files.FailCall(0, OfKind(TCallKind::MakeFolderLike));
  EXPECT_EQ(RunInit(files), 1);
  EXPECT_TRUE(other.Names().empty());
}

#ifndef _WIN32
// The files in ./Data, sorted, but the temporaries a cut run may leave (the
// start removes those).
std::vector<std::string> DataFiles() {
  std::vector<std::string> names;
  std::string reason;
  SystemFileSystem().ListFolder(CONST_DATA_DIRNAME, names, reason);
  std::erase_if(names, [](const std::string& Name) {
    return IsTemporaryNameFor(Name, "Parametres.ini") || IsTemporaryNameFor(Name, "Articles.xml");
  });
  std::sort(names.begin(), names.end());
  return names;
}

mode_t ModeOf(const std::string& Name) {
  struct stat st;
  return ::stat(Name.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// As an ofstream and create_directories made them: what the umask leaves.
TEST_F(InitTest, TheNewFolderAndFilesHaveThePermissionsAnyNewOneGets) {
  const mode_t mask = ::umask(022);
  ::umask(mask);
  ASSERT_EQ(RunInit(), 0);
  EXPECT_EQ(ModeOf(CONST_DATA_DIRNAME), 0777u & ~mask);
  for (const auto& [name, whole] : NewFiles()) EXPECT_EQ(ModeOf(name), 0666u & ~mask) << name;
  EXPECT_EQ(DataFiles(), (std::vector<std::string>{"Articles.xml", "Parametres.ini"}));
}
#endif

}  // namespace
}  // namespace vorelan::testing
