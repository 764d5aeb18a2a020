// The folder lock: one holder at a time, in this process or another, and
// released however its holder ends.
#include "platform/os/directory_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tests/support/temp_dir.h"

namespace vorelan {
namespace {

using testing::TTempDir;
using TOutcome = TDirectoryLock::TOutcome;

// What a new lock on AFolder gets in a child process, as its exit status.
int OutcomeInAnotherProcess(const std::string& AFolder) {
  const pid_t child = fork();
  if (child == 0) {
    TDirectoryLock lock;
    std::string reason;
    // _exit runs no destructors, so the child does not clean up the parent's temporary folder
    // through its copy of the TTempDir.
    _exit(static_cast<int>(lock.Acquire(AFolder, reason)));
  }
  int status = 0;
  // -1 stands for a child that did not run or end normally. An exit status is between 0 and 255,
  // so the two cannot be confused.
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(DirectoryLock, OneHolderAtATimeInThisProcessAndInAnother) {
  TTempDir dir;
  const std::string folder = dir.Path().string();
  std::string reason;
  {
    TDirectoryLock first;
    ASSERT_EQ(first.Acquire(folder, reason), TOutcome::Held) << reason;
    EXPECT_TRUE(first.Held());
    EXPECT_EQ(first.Acquire(folder, reason), TOutcome::Held);  // already its own

    TDirectoryLock second;
    // Refused even in the process that holds it: the lock belongs to the object, not to the
    // process.
    EXPECT_EQ(second.Acquire(folder, reason), TOutcome::HeldElsewhere);
    EXPECT_FALSE(second.Held());
    EXPECT_EQ(OutcomeInAnotherProcess(folder), static_cast<int>(TOutcome::HeldElsewhere));
  }
  // Released with its holder.
  EXPECT_EQ(OutcomeInAnotherProcess(folder), static_cast<int>(TOutcome::Held));
  TDirectoryLock again;
  EXPECT_EQ(again.Acquire(folder, reason), TOutcome::Held);
}

TEST(DirectoryLock, AKilledHolderLeavesTheLockFree) {
  TTempDir dir;
  const std::string folder = dir.Path().string();
  int ready[2];
  // The child reports through the pipe once it has tried the lock, so the parent does not try too
  // early.
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    TDirectoryLock lock;
    std::string reason;
    const char byte = lock.Acquire(folder, reason) == TOutcome::Held ? 'y' : 'n';
    [[maybe_unused]] const ssize_t written = write(ready[1], &byte, 1);
    // Keeps the lock held until the signal comes, with no destructor to release it.
    pause();
    _exit(0);
  }
  // With this end closed, a child that dies without writing makes the read below return 0 instead
  // of blocking forever.
  close(ready[1]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  EXPECT_EQ(byte, 'y');

  TDirectoryLock lock;
  std::string reason;
  EXPECT_EQ(lock.Acquire(folder, reason), TOutcome::HeldElsewhere);
  kill(holder, SIGKILL);
  int status = 0;
  // kill returns before the process is gone. Waiting for its end makes sure the system has dropped
  // its lock before the next try.
  ASSERT_EQ(waitpid(holder, &status, 0), holder);
  EXPECT_EQ(lock.Acquire(folder, reason), TOutcome::Held);
}

TEST(DirectoryLock, AMissingFolderCannotBeOpened) {
  TTempDir dir;
  TDirectoryLock lock;
  std::string reason;
  EXPECT_EQ(lock.Acquire((dir / "missing").string(), reason), TOutcome::CannotOpen);
  EXPECT_EQ(reason, "No such file or directory");
  EXPECT_FALSE(lock.Held());
}

}  // namespace
}  // namespace vorelan
