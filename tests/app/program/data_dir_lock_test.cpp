// The start-up's checks of ./Data through the file system seam: a missing
// folder is a catalogue that cannot be loaded, and a folder where no file can
// be created and removed is refused with what to do.
#include "app/program/data_dir_lock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/faulty_file_system.h"
#include "tests/support/temp_dir.h"

namespace vorelan::testing {
namespace {

class DataDirLockTest : public ::testing::Test {
 protected:
  TTempDir fDir{TDirUse::AsCurrent};
  TFaultyFileSystem fFiles;
  TDataDirLock fLock;
  std::string fReason;
};

TEST_F(DataDirLockTest, AFolderTheSeamCanWriteInIsLockedAndLeftEmpty) {
  std::filesystem::create_directory("Data");
  EXPECT_TRUE(LockDataDirectory(fLock, "./Data", "./Data/Articles.xml", fReason, fFiles))
      << fReason;
  EXPECT_TRUE(fLock.Held());
  EXPECT_TRUE(std::filesystem::is_empty("Data"));
}

TEST_F(DataDirLockTest, AFolderTheSeamDoesNotFindIsACatalogueThatCannotBeLoaded) {
  std::filesystem::create_directory("Data");
  fFiles.FailCall(0, OfKind(TCallKind::IdentityOf));
  EXPECT_FALSE(LockDataDirectory(fLock, "./Data", "./Data/Articles.xml", fReason, fFiles));
  EXPECT_EQ(fReason,
            "cannot load the catalogue ./Data/Articles.xml: the data directory ./Data does not "
            "exist (vorelan-server --init creates an empty one)");
  EXPECT_FALSE(fLock.Held());
}

TEST_F(DataDirLockTest, AFolderWhereTheSeamCannotCreateAFileIsRefusedWithWhatToDo) {
  std::filesystem::create_directory("Data");
  for (const TCallKind kind : {TCallKind::CreateTemporary, TCallKind::Remove}) {
    SCOPED_TRACE(KindName(kind));
    TDataDirLock lock;
    fFiles.FailCall(0, OfKind(kind));
    EXPECT_FALSE(LockDataDirectory(lock, "./Data", "./Data/Articles.xml", fReason, fFiles));
    EXPECT_EQ(fReason.rfind("the data directory ", 0), 0u) << fReason;
    EXPECT_NE(fReason.find(" cannot be written (" + std::string(KindName(kind)) + " de ./Data/"),
              std::string::npos)
        << fReason;
    EXPECT_NE(fReason.find("give the user running the server the right"), std::string::npos)
        << fReason;
  }
}

}  // namespace
}  // namespace vorelan::testing
