// Appending whole lines: a write the system takes only in part is undone, and
// an end left without its line break is cut away when the file is opened.
#include "platform/os/append_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>

#include "platform/os/stop_requests.h"
#include "tests/support/temp_dir.h"

namespace vorelan {
namespace {

namespace fs = std::filesystem;

using testing::ReadWholeFile;
using testing::TTempDir;
using testing::WriteWholeFile;

TEST(AppendFile, CreatesAppendsAndKeepsWhatWasThere) {
  TTempDir dir;
  const fs::path file = dir / "day.log";
  std::string reason;
  {
    TAppendFile log;
    ASSERT_TRUE(log.Open(file.string(), reason)) << reason;
    ASSERT_TRUE(log.Append("one\r\n", reason)) << reason;
    // Seen by a reader at once: nothing waits in a buffer of ours.
    EXPECT_EQ(ReadWholeFile(file), "one\r\n");
    ASSERT_TRUE(log.Sync(reason)) << reason;
  }
  TAppendFile again;
  ASSERT_TRUE(again.Open(file.string(), reason)) << reason;
  ASSERT_TRUE(again.Append("two\r\n", reason)) << reason;
  EXPECT_EQ(ReadWholeFile(file), "one\r\ntwo\r\n");
}

TEST(AppendFile, AnUnfinishedLastLineIsCutAwayAtOpen) {
  const struct {
    std::string Before, After;
  } cases[] = {
      {"one\r\ntwo\r\nthr", "one\r\ntwo\r\n"},
      {"one\r\ntwo\r\n", "one\r\ntwo\r\n"},
      {"half", ""},
      {"", ""},
      {std::string(10000, 'x') + "\n" + std::string(9000, 'y'), std::string(10000, 'x') + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Before.substr(0, 20));
    TTempDir dir;
    const fs::path file = dir / "day.log";
    WriteWholeFile(file, c.Before);
    TAppendFile log;
    std::string reason;
    ASSERT_TRUE(log.Open(file.string(), reason)) << reason;
    EXPECT_EQ(ReadWholeFile(file), c.After);
  }
}

// A full disk, as a file-size limit makes it: the line that does not fit
// leaves nothing of itself, and the next one that fits is whole.
TEST(AppendFile, ALineThatDoesNotFitLeavesTheFileAsItWas) {
  TTempDir dir;
  const fs::path file = dir / "day.log";
  std::string reason;
  TAppendFile log;
  ASSERT_TRUE(log.Open(file.string(), reason)) << reason;
  ASSERT_TRUE(log.Append("first\r\n", reason)) << reason;
  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 20;
  FailWritesPastFileSizeLimit();
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool appended = log.Append("a line too long to fit\r\n", reason);
  const bool shortOne = log.Append("short\r\n", reason);
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_FALSE(appended);
  EXPECT_TRUE(shortOne) << reason;
  EXPECT_EQ(ReadWholeFile(file), "first\r\nshort\r\n");
}

TEST(AppendFile, AFileThatCannotBeOpenedSaysWhy) {
  TTempDir dir;
  TAppendFile log;
  std::string reason;
  EXPECT_FALSE(log.Open((dir / "missing/day.log").string(), reason));
  EXPECT_NE(reason.find("day.log"), std::string::npos) << reason;
  EXPECT_FALSE(log.Append("x\r\n", reason));
}

}  // namespace
}  // namespace vorelan
