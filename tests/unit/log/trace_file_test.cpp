// The trace file through the file system seam: a whole rewrite replaces it
// in one step without a sync, so that a failure at any call leaves the old
// file whole; appends go through the seam too; and the temporaries a crash
// left beside it are removed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "log/ltrace_unit.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/temp_dir.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace vorelan {
namespace {

using testing::OfKind;
using testing::ReadWholeFile;
using testing::TCall;
using testing::TCallKind;
using testing::TFaultyFileSystem;
using testing::TTempDir;
using testing::Utf8Name;
using testing::WriteWholeFile;

// Points the message log at a memo, a trace file and a seam of the test's own.
class TraceFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fTraceFile = Utf8Name(fDir / "trace.txt");
    M->SetTraceMemo(&fTrace);
    M->SetTraceFileName(fTraceFile);
    M->SetFileSystem(fFiles);
    M->SetErrorBoxHook([](const std::string&) {});
  }
  void TearDown() override {
    M->SetTraceMemo(nullptr);
    M->SetFileSystem(SystemFileSystem());
    M->SetTraceFileName(CONST_TRACE_FILENAME);
    M->SetErrorBoxHook(nullptr);
  }
  std::vector<TCallKind> KindsSince(size_t From) const {
    std::vector<TCallKind> kinds;
    const std::vector<TCall> log = fFiles.Log();
    for (size_t i = From; i < log.size(); ++i) kinds.push_back(log[i].Kind);
    return kinds;
  }

  TTempDir fDir;
  TFaultyFileSystem fFiles;
  TMemo fTrace;
  std::string fTraceFile;
};

TEST_F(TraceFileTest, ARewriteReplacesTheFileInOneStepWithoutWaitingForTheDisk) {
  M->Warning("first");
  const size_t before = fFiles.Calls();
  M->Save();
  EXPECT_EQ(ReadWholeFile(fTraceFile), "---Warning---\r\nfirst\r\n");
  EXPECT_EQ(KindsSince(before),
            (std::vector<TCallKind>{TCallKind::IdentityOf, TCallKind::CreateTemporary,
                                    TCallKind::Append, TCallKind::Rename}));
  // A report appends its lines, nothing more.
  const size_t appended = fFiles.Calls();
  M->Warning("second");
  EXPECT_EQ(KindsSince(appended),
            (std::vector<TCallKind>{TCallKind::OpenForWriting, TCallKind::Append}));
  EXPECT_EQ(ReadWholeFile(fTraceFile), "---Warning---\r\nfirst\r\n---Warning---\r\nsecond\r\n");
}

TEST_F(TraceFileTest, ARewriteThatFailsAtAnyCallLeavesTheOldFileWholeAndIsDoneAgainLater) {
  M->Warning("old");
  for (size_t failed = 0; failed < 3; ++failed) {
    SCOPED_TRACE(failed);
    const std::string old = ReadWholeFile(fTraceFile);
    // Each call of the replacement, after the look at what the name leads to.
    fFiles.FailCall(failed + 1);
    M->Save();
    EXPECT_EQ(ReadWholeFile(fTraceFile), old);
    EXPECT_EQ(fDir.Names(), std::vector<std::string>{"trace.txt"});
    // The file is not known to hold the trace: the next report rewrites it
    // whole rather than append to it.
    const size_t before = fFiles.Calls();
    M->Mess("new");
    M->SaveNewLines();
    ASSERT_GE(KindsSince(before).size(), 2u);
    EXPECT_EQ(KindsSince(before)[1], TCallKind::CreateTemporary);
    EXPECT_EQ(ReadWholeFile(fTraceFile), fTrace.Text());
  }
}

TEST_F(TraceFileTest, AFailedAppendMakesTheNextReportRewriteTheFileWhole) {
  M->Warning("first");
  fFiles.FailCall(0, OfKind(TCallKind::Append));
  M->Warning("lost from the file");
  EXPECT_EQ(ReadWholeFile(fTraceFile), "---Warning---\r\nfirst\r\n");
  M->Warning("third");
  EXPECT_EQ(ReadWholeFile(fTraceFile), fTrace.Text());
}

TEST_F(TraceFileTest, OnlyTheTemporariesOfTheTraceFileAreRemoved) {
  EXPECT_EQ(M->RemoveAbandonedTemporaries(), "");
  const std::vector<std::string> left = {"trace.txt.Ab12Cd", "trace.txt.x9Y8z7"};
  for (const std::string& name : left) WriteWholeFile(fDir / name, "cut short");
  const std::vector<std::string> kept = {"trace.txt", "trace.txt.Ab12C", "trace.txt.Ab_2Cd",
                                         "other.txt.Ab12Cd"};
  for (const std::string& name : kept) WriteWholeFile(fDir / name, "kept");
  const std::string line = M->RemoveAbandonedTemporaries();
  EXPECT_EQ(line.rfind("Vorelan_Server.StartUp : fichiers temporaires de la trace abandonnés par "
                       "un arrêt brutal, supprimés : ",
                       0),
            0u)
      << line;
  for (const std::string& name : left) {
    EXPECT_NE(line.find(Utf8Name(fDir / name)), std::string::npos) << line;
  }
  EXPECT_EQ(fDir.Names(), (std::vector<std::string>{"other.txt.Ab12Cd", "trace.txt",
                                                    "trace.txt.Ab12C", "trace.txt.Ab_2Cd"}));

  WriteWholeFile(fDir / "trace.txt.Zz99Zz", "cut short");
  fFiles.FailCall(0, OfKind(TCallKind::Remove));
  EXPECT_EQ(M->RemoveAbandonedTemporaries(),
            "Vorelan_Server.StartUp : fichiers temporaires de la trace abandonnés par un arrêt "
            "brutal, impossibles à supprimer : " +
                Utf8Name(fDir / "trace.txt.Zz99Zz") + " (panne simulée : Remove de " +
                Utf8Name(fDir / "trace.txt.Zz99Zz") + ")");
}

#ifndef _WIN32
mode_t ModeOf(const std::string& Name) {
  struct stat st;
  return ::stat(Name.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// As when the file was written in place: a new one as any new file, an old
// one keeping its own permissions.
bool IsPipe(const std::string& Name) {
  struct stat st;
  return ::lstat(Name.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// A trace sent to something that is not a plain file (/dev/null, a pipe) is
// never replaced by one: the device or pipe stays, and no temporary is left.
TEST_F(TraceFileTest, ATraceNamingAPipeOrDeviceIsWrittenToAndNeverReplaced) {
  ASSERT_EQ(::mkfifo(fTraceFile.c_str(), 0600), 0);
  M->Warning("first");
  M->Save();
  M->Warning("second");
  EXPECT_TRUE(IsPipe(fTraceFile));
  EXPECT_EQ(fDir.Names(), std::vector<std::string>{"trace.txt"});
  const std::vector<TCallKind> kinds = KindsSince(0);
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), TCallKind::CreateTemporary), 0);
}

TEST_F(TraceFileTest, TheFileKeepsThePermissionsItHadOrThoseOfAnyNewFile) {
  const mode_t mask = ::umask(022);
  ::umask(mask);
  M->Warning("new");
  EXPECT_EQ(ModeOf(fTraceFile), 0666u & ~mask);
  ASSERT_EQ(::chmod(fTraceFile.c_str(), 0600), 0);
  M->Save();
  EXPECT_EQ(ModeOf(fTraceFile), 0600u);
}
#endif

}  // namespace
}  // namespace vorelan
