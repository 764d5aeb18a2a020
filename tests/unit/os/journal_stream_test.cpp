// stderr counts as the journal only when JOURNAL_STREAM names the very file
// stderr is open on.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/os/service_manager.h"

namespace vorelan {
namespace {

class JournalStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    struct stat info {};
    ASSERT_EQ(fstat(STDERR_FILENO, &info), 0);
    fDevice = std::to_string(info.st_dev);
    fInode = std::to_string(info.st_ino);
  }
  void TearDown() override { unsetenv("JOURNAL_STREAM"); }

  std::string fDevice, fInode;
};

TEST_F(JournalStreamTest, OnlyTheDeviceAndInodeOfStderrCount) {
  struct Case {
    std::string value;
    bool journal;
  };
  const Case cases[] = {
      {fDevice + ":" + fInode, true},
      {fDevice + ":" + fInode + "1", false},  // another file on the same device
      {"1" + fDevice + ":" + fInode, false},
      {fDevice + ":" + fInode + "x", false},
      {fDevice, false},
      {"", false},
      {"journal", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    setenv("JOURNAL_STREAM", c.value.c_str(), 1);
    EXPECT_EQ(StderrIsJournalStream(), c.journal);
  }
  unsetenv("JOURNAL_STREAM");
  EXPECT_FALSE(StderrIsJournalStream());
}

}  // namespace
}  // namespace vorelan
