// The folder lock on Windows: one holder at a time, and while it is held the
// folder's files are still listed, created, replaced and removed as every
// save and start-up does.
#include "platform/os/directory_lock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/atomic_file.h"
#include "platform/os/file_system.h"
#include "platform/os/whole_files.h"
#include "tests/support/temp_dir.h"

namespace vorelan {
namespace {

namespace fs = std::filesystem;

using testing::TTempDir;
using TOutcome = TDirectoryLock::TOutcome;

TEST(WindowsDirectoryLock, OneHolderAtATimeAndTheFolderStaysUsable) {
  TTempDir dir;
  const std::string folder = (dir / "Data").string();
  fs::create_directory(folder);
  std::string reason;
  {
    TDirectoryLock first;
    ASSERT_EQ(first.Acquire(folder, reason), TOutcome::Held) << reason;
    EXPECT_EQ(first.Acquire(folder, reason), TOutcome::Held);  // already its own
    TDirectoryLock second;
    EXPECT_EQ(second.Acquire(folder, reason), TOutcome::HeldElsewhere);
    EXPECT_FALSE(second.Held());
    // By another spelling of the same folder too.
    TDirectoryLock third;
    EXPECT_EQ(third.Acquire(dir.Path().string() + "\\Data\\", reason), TOutcome::HeldElsewhere);

    TFileSystem& files = SystemFileSystem();
    EXPECT_TRUE(CanCreateAndRemoveFileIn(files, folder, ".probe", reason)) << reason;
    ASSERT_TRUE(ReplaceFileWith(folder + "/Articles.xml", "one", reason)) << reason;
    ASSERT_TRUE(ReplaceFileWith(folder + "/Articles.xml", "two", reason)) << reason;
    std::vector<std::string> names;
    EXPECT_TRUE(files.ListFolder(folder, names, reason)) << reason;
    EXPECT_EQ(names, std::vector<std::string>{"Articles.xml"});
    EXPECT_TRUE(files.Remove(folder + "/Articles.xml", reason)) << reason;
  }
  TDirectoryLock again;
  EXPECT_EQ(again.Acquire(folder, reason), TOutcome::Held) << reason;
}

TEST(WindowsDirectoryLock, AMissingFolderOrAFileCannotBeOpened) {
  TTempDir dir;
  testing::WriteWholeFile(dir / "file", "x");
  for (const char* name : {"missing", "file"}) {
    SCOPED_TRACE(name);
    TDirectoryLock lock;
    std::string reason;
    EXPECT_EQ(lock.Acquire((dir / name).string(), reason), TOutcome::CannotOpen);
    EXPECT_FALSE(reason.empty());
    EXPECT_FALSE(lock.Held());
  }
}

}  // namespace
}  // namespace vorelan
