// The file system that fails on demand keeps its own promises: every call
// counted and logged, the n-th failing once, a crash failing all from there,
// and a power cut leaving only what a good sync made durable.
#include "tests/support/faulty_file_system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/temp_dir.h"

namespace vorelan::testing {
namespace {

namespace fs = std::filesystem;

using TLogged = std::pair<TCallKind, std::string>;

std::vector<TLogged> KindsAndNames(const std::vector<TCall>& Log) {
  std::vector<TLogged> logged;
  for (const TCall& call : Log) logged.emplace_back(call.Kind, call.Name);
  return logged;
}

std::vector<size_t> FailedCalls(const TFaultyFileSystem& Files) {
  std::vector<size_t> failed;
  const std::vector<TCall> log = Files.Log();
  for (size_t i = 0; i < log.size(); ++i) {
    if (log[i].Failed) failed.push_back(i);
  }
  return failed;
}

class FaultyFileSystemTest : public ::testing::Test {
 protected:
  std::string PathOf(const std::string& Name) const { return Utf8Name(fDir / Name); }
  std::unique_ptr<TFile> OpenForWriting(const std::string& Name) {
    std::string reason;
    std::unique_ptr<TFile> file = fFiles.OpenForWriting(PathOf(Name), reason);
    EXPECT_NE(file, nullptr) << reason;
    return file;
  }
  std::string OnDisk(const std::string& Name) const { return ReadWholeFile(fDir / Name); }

  TTempDir fDir;
  TFaultyFileSystem fFiles;
};

TEST_F(FaultyFileSystemTest, LogsEveryCallWithTheNameItWasAbout) {
  const std::string wal = PathOf("log.wal");
  const std::string xml = PathOf("catalogue.xml");
  std::string reason;
  std::unique_ptr<TFile> file = OpenForWriting("log.wal");
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(file->Append("one", reason)) << reason;
  ASSERT_TRUE(file->Sync(reason)) << reason;
  std::string tempName;
  std::unique_ptr<TFile> temp = fFiles.CreateTemporary(xml, tempName, reason);
  ASSERT_NE(temp, nullptr) << reason;
  ASSERT_TRUE(temp->AppendFrom(*file, 0, 3, reason)) << reason;
  ASSERT_TRUE(fFiles.Rename(tempName, xml, reason)) << reason;
  ASSERT_TRUE(fFiles.SyncFolder(Utf8Name(fDir.Path()), reason)) << reason;
  TFileIdentity identity;
  EXPECT_FALSE(fFiles.IdentityOf(PathOf("missing"), identity));
  ASSERT_TRUE(fFiles.Remove(wal, reason)) << reason;

  const std::vector<TLogged> expected = {
      {TCallKind::OpenForWriting, wal},
      {TCallKind::Append, wal},
      {TCallKind::Sync, wal},
      {TCallKind::CreateTemporary, xml},
      {TCallKind::AppendFrom, tempName},
      {TCallKind::Rename, tempName},
      {TCallKind::SyncFolder, Utf8Name(fDir.Path())},
      {TCallKind::IdentityOf, PathOf("missing")},
      {TCallKind::Remove, wal},
  };
  EXPECT_EQ(KindsAndNames(fFiles.Log()), expected);
  EXPECT_EQ(fFiles.Calls(), expected.size());
  EXPECT_TRUE(FailedCalls(fFiles).empty());
  EXPECT_EQ(OnDisk("catalogue.xml"), "one");
}

TEST_F(FaultyFileSystemTest, TheNthCallFromNowFailsOnceAndReachesNothing) {
  std::unique_ptr<TFile> file = OpenForWriting("log.wal");
  ASSERT_NE(file, nullptr);
  fFiles.FailCall(1);
  std::string reason;
  EXPECT_TRUE(file->Append("a", reason)) << reason;
  EXPECT_FALSE(file->Append("b", reason));
  EXPECT_EQ(reason, "panne simulée : Append de " + PathOf("log.wal"));
  EXPECT_TRUE(file->Append("c", reason)) << reason;
  EXPECT_EQ(OnDisk("log.wal"), "ac");
  EXPECT_EQ(FailedCalls(fFiles), std::vector<size_t>{2});

  // A rename made to fail reaches nothing either, and may say the target
  // is busy.
  WriteWholeFile(fDir / "to.xml", "kept");
  bool busy = false;
  fFiles.FailCall(0, {}, TFailure::TargetBusy);
  EXPECT_FALSE(fFiles.Rename(PathOf("log.wal"), PathOf("to.xml"), reason, &busy));
  EXPECT_TRUE(busy);
  fFiles.FailCall(0);
  EXPECT_FALSE(fFiles.Rename(PathOf("log.wal"), PathOf("to.xml"), reason, &busy));
  EXPECT_FALSE(busy);
  EXPECT_EQ(OnDisk("to.xml"), "kept");
  EXPECT_TRUE(fFiles.Rename(PathOf("log.wal"), PathOf("to.xml"), reason, &busy)) << reason;
}

TEST_F(FaultyFileSystemTest, AFilterCountsOnlyTheCallsItLetsThrough) {
  struct TCase {
    const char* What;
    TCallFilter Filter;
    size_t N;
    size_t Failed;  // the index in the log of the call that fails
  };
  // The calls made: the opening of each file, then on each in turn an
  // append and a sync, twice.
  const TCase cases[] = {
      {"the second sync", OfKind(TCallKind::Sync), 1, 5},
      {"the first call on the log", OnNamesEndingWith(".wal"), 0, 1},
      {"the third call on the catalogue", OnNamesEndingWith(".xml"), 2, 6},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TTempDir dir;
    TFaultyFileSystem files;
    std::string reason;
    std::unique_ptr<TFile> xml = files.OpenForWriting(Utf8Name(dir / "catalogue.xml"), reason);
    ASSERT_NE(xml, nullptr) << reason;
    files.FailCall(c.N, c.Filter);
    std::unique_ptr<TFile> wal = files.OpenForWriting(Utf8Name(dir / "log.wal"), reason);
    if (wal == nullptr) {
      EXPECT_EQ(c.Failed, 1u);
      continue;
    }
    for (int round = 0; round < 2; ++round) {
      for (TFile* file : {xml.get(), wal.get()}) {
        file->Append("x", reason);
        file->Sync(reason);
      }
    }
    EXPECT_EQ(FailedCalls(files), std::vector<size_t>{c.Failed});
  }
}

TEST_F(FaultyFileSystemTest, ACrashFailsThatCallAndEveryOneAfterOfAnyKind) {
  std::unique_ptr<TFile> file = OpenForWriting("log.wal");
  ASSERT_NE(file, nullptr);
  fFiles.CrashAt(1, OfKind(TCallKind::Sync));
  std::string reason;
  EXPECT_TRUE(file->Append("a", reason));
  EXPECT_TRUE(file->Sync(reason));
  EXPECT_TRUE(file->Append("b", reason));
  EXPECT_FALSE(fFiles.Crashed());
  EXPECT_FALSE(file->Sync(reason));
  EXPECT_TRUE(fFiles.Crashed());
  EXPECT_FALSE(file->Append("c", reason));
  EXPECT_NE(reason.find("panne simulée"), std::string::npos) << reason;
  EXPECT_EQ(fFiles.OpenForReading(PathOf("log.wal"), reason), nullptr);
  EXPECT_FALSE(fFiles.Remove(PathOf("log.wal"), reason));
  EXPECT_EQ(OnDisk("log.wal"), "ab");
  EXPECT_EQ(FailedCalls(fFiles), (std::vector<size_t>{4, 5, 6, 7}));
}

TEST_F(FaultyFileSystemTest, APowerCutLeavesEachFileAsItsLastGoodSyncMadeIt) {
  WriteWholeFile(fDir / "old.xml", "there before");
  std::string reason;
  std::unique_ptr<TFile> synced = OpenForWriting("synced.wal");
  std::unique_ptr<TFile> old = OpenForWriting("old.xml");
  ASSERT_NE(synced, nullptr);
  ASSERT_NE(old, nullptr);
  ASSERT_TRUE(synced->Append("durable", reason)) << reason;
  ASSERT_TRUE(synced->Sync(reason)) << reason;
  ASSERT_TRUE(synced->Append(" and not", reason)) << reason;
  ASSERT_TRUE(old->Append(", never synced", reason)) << reason;
  // A file synced, then renamed: its durability goes with it.
  std::string tempName;
  std::unique_ptr<TFile> temp = fFiles.CreateTemporary(PathOf("new.xml"), tempName, reason);
  ASSERT_NE(temp, nullptr) << reason;
  ASSERT_TRUE(temp->Append("whole", reason)) << reason;
  ASSERT_TRUE(temp->Sync(reason)) << reason;
  ASSERT_TRUE(fFiles.Rename(tempName, PathOf("new.xml"), reason)) << reason;
  ASSERT_TRUE(temp->Append(" plus", reason)) << reason;
  // One never synced at all.
  std::string lostName;
  std::unique_ptr<TFile> lost = fFiles.CreateTemporary(PathOf("new.xml"), lostName, reason);
  ASSERT_NE(lost, nullptr) << reason;
  ASSERT_TRUE(lost->Append("nothing", reason)) << reason;

  ASSERT_TRUE(fFiles.PowerCut(reason)) << reason;
  EXPECT_EQ(OnDisk("synced.wal"), "durable");
  EXPECT_EQ(OnDisk("old.xml"), "there before");
  EXPECT_EQ(OnDisk("new.xml"), "whole");
  EXPECT_EQ(ReadWholeFile(fs::path(std::u8string(lostName.begin(), lostName.end()))), "");
  // The program is gone with the power.
  EXPECT_FALSE(synced->Append("after", reason));
  EXPECT_EQ(OnDisk("synced.wal"), "durable");
}

// Linux after a write-back error: the sync (or the wait for the write-back)
// fails once, the next sync reports success, and what was written since the
// last good one is gone all the same.
TEST_F(FaultyFileSystemTest, AfterAFailedSyncLaterSyncsSucceedButMakeNothingDurable) {
  std::string reason;
  const std::pair<TCallKind, std::string> failures[] = {{TCallKind::Sync, "sync.wal"},
                                                        {TCallKind::WaitWriteback, "wait.wal"}};
  for (const auto& [kind, name] : failures) {
    SCOPED_TRACE(KindName(kind));
    std::unique_ptr<TFile> file = OpenForWriting(name);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->Append("acked;", reason)) << reason;
    ASSERT_TRUE(file->Sync(reason)) << reason;
    ASSERT_TRUE(file->Append("dropped;", reason)) << reason;
    fFiles.FailCall(0, OfKind(kind));
    EXPECT_FALSE(kind == TCallKind::Sync ? file->Sync(reason) : file->WaitWriteback(0, 14, reason));
    ASSERT_TRUE(file->Append("written again;", reason)) << reason;
    EXPECT_TRUE(file->Sync(reason)) << reason;
    // Still readable before the power cut: only the disk lost it.
    EXPECT_EQ(OnDisk(name), "acked;dropped;written again;");
  }

  // Cut back to what was durable, the file is sound again.
  std::unique_ptr<TFile> cut = OpenForWriting("cut.wal");
  ASSERT_NE(cut, nullptr);
  ASSERT_TRUE(cut->Append("acked;", reason)) << reason;
  ASSERT_TRUE(cut->Sync(reason)) << reason;
  ASSERT_TRUE(cut->Append("dropped;", reason)) << reason;
  fFiles.FailCall(0, OfKind(TCallKind::Sync));
  EXPECT_FALSE(cut->Sync(reason));
  ASSERT_TRUE(cut->Truncate(6, reason)) << reason;
  ASSERT_TRUE(cut->Append("written again;", reason)) << reason;
  ASSERT_TRUE(cut->Sync(reason)) << reason;

  ASSERT_TRUE(fFiles.PowerCut(reason)) << reason;
  EXPECT_EQ(OnDisk("sync.wal"), "acked;");
  EXPECT_EQ(OnDisk("wait.wal"), "acked;");
  EXPECT_EQ(OnDisk("cut.wal"), "acked;written again;");
}

// The calls on names and folders are counted, logged and failed like the
// others: a failed one reaches nothing.
TEST_F(FaultyFileSystemTest, TheCallsOnNamesAndFoldersAreLoggedAndFailWithoutEffect) {
  WriteWholeFile(fDir / "Articles.xml", "monday");
  const std::string xml = PathOf("Articles.xml");
  const std::string backups = PathOf("Backups");
  const std::string backup = Utf8Name(fDir / "Backups" / "Articles-monday.xml");
  std::string reason;
  std::vector<std::string> names;
  struct TCase {
    TCallKind Kind;
    std::string Name;
    std::function<bool()> Call;
  };
  const TCase cases[] = {
      {TCallKind::MakeFolderLike, backups,
       [&] { return fFiles.MakeFolderLike(backups, Utf8Name(fDir.Path()), reason); }},
      {TCallKind::Link, xml, [&] { return fFiles.Link(xml, backup, reason); }},
      {TCallKind::NameIsTaken, backup, [&] { return fFiles.NameIsTaken(backup); }},
      {TCallKind::ListFolder, backups, [&] { return fFiles.ListFolder(backups, names, reason); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(KindName(c.Kind));
    fFiles.FailCall(0);
    EXPECT_FALSE(c.Call());
    EXPECT_TRUE(c.Call());
    const std::vector<TCall> log = fFiles.Log();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(KindsAndNames({log.end() - 2, log.end()}),
              (std::vector<TLogged>{{c.Kind, c.Name}, {c.Kind, c.Name}}));
    EXPECT_TRUE(log[log.size() - 2].Failed);
  }
  EXPECT_EQ(names, std::vector<std::string>{"Articles-monday.xml"});
  fFiles.FailCall(0);
  EXPECT_FALSE(fFiles.ListFolder(backups, names, reason));
  EXPECT_TRUE(names.empty());
  // The failed link made nothing: the later one found the name free.
  EXPECT_EQ(OnDisk("Backups/Articles-monday.xml"), "monday");
}

// Both names of a linked file are one file: a power cut cuts it back to
// what its last good sync made durable, whichever name it was written by.
TEST_F(FaultyFileSystemTest, ALinkedNameCarriesTheDurabilityOfItsFile) {
  std::string reason;
  std::unique_ptr<TFile> file = OpenForWriting("Articles.xml");
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(file->Append("durable;", reason) && file->Sync(reason)) << reason;
  ASSERT_TRUE(fFiles.Link(PathOf("Articles.xml"), PathOf("backup.xml"), reason)) << reason;
  ASSERT_TRUE(fFiles.Remove(PathOf("Articles.xml"), reason)) << reason;
  ASSERT_TRUE(file->Append("lost", reason)) << reason;
  file.reset();
  ASSERT_TRUE(fFiles.PowerCut(reason)) << reason;
  EXPECT_EQ(OnDisk("backup.xml"), "durable;");
}

// The program's loop and its disk writer call it at once: every call is
// counted, and a fault is spent on exactly one of them.
TEST_F(FaultyFileSystemTest, CallsFromTwoThreadsAreAllCounted) {
  constexpr int kAppends = 500;
  std::unique_ptr<TFile> files[] = {OpenForWriting("one.wal"), OpenForWriting("two.wal")};
  ASSERT_NE(files[0], nullptr);
  ASSERT_NE(files[1], nullptr);
  fFiles.FailCall(kAppends);
  int failures[2] = {0, 0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&, t] {
      std::string reason;
      for (int i = 0; i < kAppends; ++i) {
        if (!files[t]->Append("x", reason)) ++failures[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(fFiles.Calls(), 2u + 2 * kAppends);
  EXPECT_EQ(failures[0] + failures[1], 1);
  EXPECT_EQ(FailedCalls(fFiles), std::vector<size_t>{2 + kAppends});
  EXPECT_EQ(OnDisk("one.wal").size() + OnDisk("two.wal").size(), 2u * kAppends - 1);
}

}  // namespace
}  // namespace vorelan::testing
