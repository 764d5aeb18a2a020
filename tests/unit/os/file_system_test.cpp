// The file system seam on this system, and the replacement of a file whole
// or not at all built on it, checked against every call failing in turn.
#include "platform/os/file_system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/os/atomic_file.h"
#include "platform/os/file_replacement.h"

#include "tests/support/faulty_file_system.h"
#include "tests/support/temp_dir.h"

#ifndef _WIN32
#include <sys/stat.h>

#include "tests/support/file_size_limit.h"
#endif

namespace vorelan {
namespace {

namespace fs = std::filesystem;

using testing::FromUtf8Name;
using testing::OfKind;
using testing::ReadWholeFile;
using testing::TCall;
using testing::TCallKind;
using testing::TFailure;
using testing::TFaultyFileSystem;
using testing::TTempDir;
using testing::Utf8Name;
using testing::WriteWholeFile;

// The alphabet over and over: runs copied from it show where they came from.
std::string Letters(size_t Count) {
  std::string text(Count, ' ');
  for (size_t i = 0; i < Count; ++i) text[i] = static_cast<char>('a' + i % 26);
  return text;
}

std::string ReadAll(TFile& File) {
  std::string reason;
  uint64_t size = 0;
  if (!File.Size(size, reason)) return "<" + reason + ">";
  std::string bytes(static_cast<size_t>(size), '\0');
  size_t got = 0;
  if (!File.ReadAt(0, bytes.data(), bytes.size(), got, reason)) return "<" + reason + ">";
  bytes.resize(got);
  return bytes;
}

class FileSystemTest : public ::testing::Test {
 protected:
  std::string PathOf(const std::string& Name) const { return Utf8Name(fDir / fs::path(Name)); }
  std::unique_ptr<TFile> OpenForWriting(const std::string& Name) {
    std::string reason;
    std::unique_ptr<TFile> file = fFiles.OpenForWriting(PathOf(Name), reason);
    EXPECT_NE(file, nullptr) << reason;
    return file;
  }

  TTempDir fDir;
  TFileSystem& fFiles = SystemFileSystem();
};

TEST_F(FileSystemTest, AppendsWritesReadsAndTruncatesAtTheOffsetsAsked) {
  std::unique_ptr<TFile> file = OpenForWriting("journal.wal");
  ASSERT_NE(file, nullptr);
  std::string reason;
  uint64_t size = 1;
  ASSERT_TRUE(file->Size(size, reason)) << reason;
  EXPECT_EQ(size, 0u);
  ASSERT_TRUE(file->Append("hello ", reason)) << reason;
  ASSERT_TRUE(file->Append("world", reason)) << reason;
  // A write in the middle moves nothing: the next append is still at the end.
  ASSERT_TRUE(file->WriteAt(0, "J", reason)) << reason;
  ASSERT_TRUE(file->Append("!", reason)) << reason;
  EXPECT_EQ(ReadAll(*file), "Jello world!");

  char buffer[16] = {};
  size_t got = 0;
  ASSERT_TRUE(file->ReadAt(6, buffer, sizeof buffer, got, reason)) << reason;
  EXPECT_EQ(std::string(buffer, got), "world!");
  ASSERT_TRUE(file->ReadAt(12, buffer, sizeof buffer, got, reason)) << reason;
  EXPECT_EQ(got, 0u);

  // Past the end, the gap reads as zeros; a truncation is where appends go on.
  ASSERT_TRUE(file->WriteAt(14, "x", reason)) << reason;
  EXPECT_EQ(ReadAll(*file), std::string("Jello world!\0\0x", 15));
  ASSERT_TRUE(file->Truncate(5, reason)) << reason;
  ASSERT_TRUE(file->Append(", Jim", reason)) << reason;
  ASSERT_TRUE(file->Size(size, reason)) << reason;
  EXPECT_EQ(size, 10u);

  file->StartWriteback(0, 10);
  EXPECT_TRUE(file->WaitWriteback(0, 10, reason)) << reason;
  EXPECT_TRUE(file->Sync(reason)) << reason;
  EXPECT_TRUE(fFiles.SyncFolder(FolderOf(file->Name()), reason)) << reason;
  EXPECT_EQ(ReadWholeFile(fDir / "journal.wal"), "Jello, Jim");

  // Opened again for writing, a file keeps what it holds.
  file.reset();
  file = OpenForWriting("journal.wal");
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(file->Append(".", reason)) << reason;
  EXPECT_EQ(ReadWholeFile(fDir / "journal.wal"), "Jello, Jim.");
}

TEST_F(FileSystemTest, AppendFromCopiesRunsOfAnotherFileAndRefusesAShortSource) {
  // Over a megabyte: a copy through memory takes more than one step.
  const std::string previous = Letters((size_t{5} << 20) / 2 + 7);
  WriteWholeFile(fDir / "previous.xml", previous);
  std::string reason;
  std::unique_ptr<TFile> source = fFiles.OpenForReading(PathOf("previous.xml"), reason);
  ASSERT_NE(source, nullptr) << reason;
  // The same source behind the faulty wrapper is another kind of file: the
  // system copies from it through memory.
  TFaultyFileSystem wrapper;
  std::unique_ptr<TFile> wrapped = wrapper.OpenForReading(PathOf("previous.xml"), reason);
  ASSERT_NE(wrapped, nullptr) << reason;

  struct TRun {
    uint64_t Offset;
    uint64_t Length;
  };
  const TRun runs[] = {{3, 40000}, {0, 5}, {0, 0}, {1000, previous.size() - 1000}};
  for (TFile* from : {source.get(), wrapped.get()}) {
    SCOPED_TRACE(from == source.get() ? "a file of the system" : "a wrapped file");
    std::unique_ptr<TFile> file = OpenForWriting("next.xml");
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->Truncate(0, reason)) << reason;
    std::string expected;
    for (const TRun& run : runs) {
      ASSERT_TRUE(file->Append("<", reason)) << reason;
      ASSERT_TRUE(file->AppendFrom(*from, run.Offset, run.Length, reason)) << reason;
      expected += '<';
      expected.append(previous, run.Offset, run.Length);
    }
    EXPECT_TRUE(ReadAll(*file) == expected);

    EXPECT_FALSE(file->AppendFrom(*from, previous.size() - 10, 11, reason));
    EXPECT_NE(reason.find("source plus courte que prévu"), std::string::npos) << reason;
  }
}

TEST_F(FileSystemTest, ATemporaryIsANewEmptyFileBesideItsTarget) {
  WriteWholeFile(fDir / "catalogue.xml", "old");
#ifndef _WIN32
  ASSERT_EQ(::chmod((fDir / "catalogue.xml").c_str(), 0600), 0);
#endif
  const std::string target = PathOf("catalogue.xml");
  std::string reason;
  std::string first, second;
  std::unique_ptr<TFile> one = fFiles.CreateTemporary(target, first, reason);
  ASSERT_NE(one, nullptr) << reason;
  std::unique_ptr<TFile> other = fFiles.CreateTemporary(target, second, reason);
  ASSERT_NE(other, nullptr) << reason;
  EXPECT_NE(first, second);
  for (const std::string& name : {first, second}) {
    EXPECT_EQ(FolderOf(name), FolderOf(target));
    EXPECT_TRUE(IsTemporaryNameFor(Utf8Name(FromUtf8Name(name).filename()), "catalogue.xml"))
        << name;
  }
  EXPECT_EQ(one->Name(), first);
  EXPECT_EQ(ReadAll(*one), "");
  ASSERT_TRUE(one->Append("new", reason)) << reason;
  EXPECT_EQ(ReadAll(*one), "new");
#ifndef _WIN32
  // The target's permissions, or 0644 for a file new to the folder.
  struct stat st;
  ASSERT_EQ(::stat(first.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  std::string third;
  ASSERT_NE(fFiles.CreateTemporary(PathOf("new.xml"), third, reason), nullptr) << reason;
  ASSERT_EQ(::stat(third.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
#endif
}

TEST_F(FileSystemTest, ARenameReplacesATargetHeldOpenWhichStillReadsAsItWas) {
  WriteWholeFile(fDir / "catalogue.xml", "old");
  const std::string target = PathOf("catalogue.xml");
  std::string reason;
  std::unique_ptr<TFile> held = fFiles.OpenForReading(target, reason);
  ASSERT_NE(held, nullptr) << reason;
  std::string tempName;
  std::unique_ptr<TFile> next = fFiles.CreateTemporary(target, tempName, reason);
  ASSERT_NE(next, nullptr) << reason;
  ASSERT_TRUE(next->Append("new", reason)) << reason;
  TFileIdentity ofNext;
  ASSERT_TRUE(next->Identity(ofNext));

  bool busy = true;
  if (!fFiles.Rename(tempName, target, reason, &busy)) {
    // Wine, and Windows without its POSIX rename: refused while held, with
    // nothing changed, and done once let go.
    ASSERT_TRUE(busy) << reason;
    EXPECT_EQ(ReadWholeFile(fDir / "catalogue.xml"), "old");
    EXPECT_EQ(ReadAll(*held), "old");
    held.reset();
    ASSERT_TRUE(fFiles.Rename(tempName, target, reason, &busy)) << reason;
  }
  EXPECT_FALSE(busy);
  if (held != nullptr) {
    EXPECT_EQ(ReadAll(*held), "old");
  }
  EXPECT_EQ(ReadWholeFile(fDir / "catalogue.xml"), "new");
  EXPECT_EQ(fDir.Names(), std::vector<std::string>{"catalogue.xml"});
  TFileIdentity atTarget;
  ASSERT_TRUE(fFiles.IdentityOf(target, atTarget));
  EXPECT_TRUE(atTarget.SameFileAs(ofNext));
  // The file renamed while open is still the one written through.
  ASSERT_TRUE(next->Append(" and more", reason)) << reason;
  EXPECT_EQ(ReadWholeFile(fDir / "catalogue.xml"), "new and more");
}

TEST_F(FileSystemTest, EachFailureNamesItsFileAndWhatFailed) {
  WriteWholeFile(fDir / "folder", "a file, not a folder");
  const std::string missing = PathOf("missing.xml");
  const std::string inMissingFolder = Utf8Name(fDir / "nowhere" / "catalogue.xml");
  struct TCase {
    const char* What;
    std::function<bool(std::string&)> Call;
    std::string Expected;
  };
  std::string ignored;
  const TCase cases[] = {
      {"reading a missing file",
       [&](std::string& Reason) { return fFiles.OpenForReading(missing, Reason) != nullptr; },
       "ouverture de " + missing + " : "},
      {"writing in a missing folder",
       [&](std::string& Reason) {
         return fFiles.OpenForWriting(inMissingFolder, Reason) != nullptr;
       },
       "ouverture de " + inMissingFolder + " : "},
      {"a temporary in a missing folder",
       [&](std::string& Reason) {
         return fFiles.CreateTemporary(inMissingFolder, ignored, Reason) != nullptr;
       },
       inMissingFolder + "."},
      {"renaming a missing file",
       [&](std::string& Reason) { return fFiles.Rename(missing, PathOf("to.xml"), Reason); },
       " de " + missing + " en " + PathOf("to.xml") + " : "},
      {"removing a missing file",
       [&](std::string& Reason) { return fFiles.Remove(missing, Reason); },
       "suppression de " + missing + " : "},
      {"syncing a missing folder",
       [&](std::string& Reason) { return fFiles.SyncFolder(PathOf("nowhere"), Reason); },
       PathOf("nowhere") + " : "},
      {"syncing a file as a folder",
       [&](std::string& Reason) { return fFiles.SyncFolder(PathOf("folder"), Reason); },
       PathOf("folder") + " : "},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    std::string reason;
    EXPECT_FALSE(c.Call(reason));
    EXPECT_NE(reason.find(c.Expected), std::string::npos) << reason;
    // The system's own reason follows.
    EXPECT_GT(reason.size(), reason.find(" : ") + 3) << reason;
  }
  TFileIdentity identity;
  EXPECT_FALSE(fFiles.IdentityOf(missing, identity));
  EXPECT_EQ(fDir.Names(), std::vector<std::string>{"folder"});
}

TEST(FolderOf, IsWhatHoldsTheName) {
  struct TCase {
    const char* Name;
    const char* Folder;
  };
  const TCase cases[] = {
      {"Data/Articles.xml", "Data"},
      {"/srv/vorelan/Data/Articles.xml", "/srv/vorelan/Data"},
      {"Articles.xml", "."},
      {"/Articles.xml", "/"},
      {"Data//Articles.xml", "Data"},
#ifdef _WIN32
      {"C:\\Vorelan\\Data\\Articles.xml", "C:\\Vorelan\\Data"},
      {"C:\\Articles.xml", "C:\\"},
      {"Data\\Articles.xml", "Data"},
#endif
  };
  for (const TCase& c : cases) EXPECT_EQ(FolderOf(c.Name), c.Folder) << c.Name;
}

#ifndef _WIN32
// A write the system refuses part way (a file-size limit, as a full disk)
// is reported, with how far it got left to the caller.
TEST_F(FileSystemTest, AWriteRefusedPartWayIsReported) {
  std::unique_ptr<TFile> file = OpenForWriting("catalogue.xml");
  ASSERT_NE(file, nullptr);
  std::string reason;
  bool appended = true;
  {
    testing::TFileSizeLimit fullDisk(100000);
    ASSERT_TRUE(fullDisk.Set());
    appended = file->Append(std::string(300000, 'x'), reason);
  }
  EXPECT_FALSE(appended);
  EXPECT_NE(reason.find(" de " + file->Name() + " : "), std::string::npos) << reason;
}
#endif

// --- the replacement -------------------------------------------------------

// A whole-file replacement that fails leaves the old file and no temporary,
// and says which step failed.
TEST(AtomicFile, AFailedReplacementLeavesTheOldFileAndNoTemporary) {
  TTempDir dir;
  // A folder in the way: the rename over it fails at the last step.
  const fs::path target = dir / "busy";
  fs::create_directory(target);
  WriteWholeFile(target / "inside", "kept");
  std::string reason;
  EXPECT_FALSE(ReplaceFileWith(Utf8Name(target), "new", reason));
  EXPECT_NE(reason.find("remplacement du fichier : "), std::string::npos) << reason;
  EXPECT_EQ(ReadWholeFile(target / "inside"), "kept");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"busy"});

  // No folder to make the temporary in.
  EXPECT_FALSE(ReplaceFileWith(Utf8Name(dir / "missing" / "file"), "new", reason));
  EXPECT_NE(reason.find("création du fichier temporaire : "), std::string::npos) << reason;
}

class FileReplacementTest : public FileSystemTest {
 protected:
  void SetUp() override { WriteWholeFile(fDir / "catalogue.xml", kOld); }

  // The new catalogue: bytes of its own around a run of the old one, copied
  // from it as the catalogue writer does, the old file let go before the
  // commit (Wine refuses to replace a file held open). True once committed.
  bool Save(TFileSystem& Files, std::string& Reason) {
    const std::string target = PathOf("catalogue.xml");
    std::unique_ptr<TFile> old = Files.OpenForReading(target, Reason);
    if (old == nullptr) return false;
    TFileReplacement replacement(Files);
    if (!replacement.Begin(target, Reason) || !replacement.File().Append("<", Reason) ||
        !replacement.File().AppendFrom(*old, 4, 10, Reason) ||
        !replacement.File().Append(">", Reason)) {
      return false;
    }
    old.reset();
    return replacement.Commit(Reason);
  }

  static constexpr const char* kOld = "old catalogue, all of it";
  static constexpr const char* kNew = "<catalogue,>";
};

TEST_F(FileReplacementTest, ACommitReplacesTheTargetWholeAndLeavesNoTemporary) {
  std::string reason;
  ASSERT_TRUE(Save(fFiles, reason)) << reason;
  EXPECT_EQ(ReadWholeFile(fDir / "catalogue.xml"), kNew);
  EXPECT_EQ(fDir.Names(), std::vector<std::string>{"catalogue.xml"});

  // A target new to the folder is made.
  TFileReplacement replacement(fFiles);
  ASSERT_TRUE(replacement.Begin(PathOf("new.xml"), reason)) << reason;
  ASSERT_TRUE(replacement.File().Append("first", reason)) << reason;
  ASSERT_TRUE(replacement.Commit(reason)) << reason;
  EXPECT_FALSE(replacement.Active());
  EXPECT_EQ(ReadWholeFile(fDir / "new.xml"), "first");
  EXPECT_EQ(fDir.Names(), (std::vector<std::string>{"catalogue.xml", "new.xml"}));
}

TEST_F(FileReplacementTest, TheFileKeptOpenIsTheNewOneAndTheNextSaveCopiesFromIt) {
  const std::string target = PathOf("catalogue.xml");
  std::string reason;
  std::unique_ptr<TFile> previous = fFiles.OpenForReading(target, reason);
  ASSERT_NE(previous, nullptr) << reason;
  for (int save = 0; save < 3; ++save) {
    SCOPED_TRACE(save);
    const std::string before = ReadWholeFile(fDir / "catalogue.xml");
    TFileReplacement replacement(fFiles);
    ASSERT_TRUE(replacement.Begin(target, reason)) << reason;
    ASSERT_TRUE(replacement.File().AppendFrom(*previous, 0, 3, reason)) << reason;
    ASSERT_TRUE(replacement.File().Append(std::to_string(save), reason)) << reason;
    std::unique_ptr<TFile> kept = replacement.CommitKeepingOpen(reason);
    if (kept == nullptr && replacement.TargetBusy()) {
      // The old file stays whole, the new one waits for it to be let go.
      EXPECT_EQ(ReadWholeFile(fDir / "catalogue.xml"), before);
      EXPECT_EQ(fDir.Names().size(), 2u);
      previous.reset();
      kept = replacement.CommitKeepingOpen(reason);
    }
    ASSERT_NE(kept, nullptr) << reason;
    const std::string expected = before.substr(0, 3) + std::to_string(save);
    EXPECT_EQ(ReadWholeFile(fDir / "catalogue.xml"), expected);
    EXPECT_EQ(ReadAll(*kept), expected);
    ASSERT_TRUE(kept->Append("+", reason)) << reason;
    EXPECT_EQ(ReadWholeFile(fDir / "catalogue.xml"), expected + "+");
    previous = std::move(kept);
  }
  EXPECT_EQ(fDir.Names(), std::vector<std::string>{"catalogue.xml"});
}

TEST_F(FileReplacementTest, AnAbandonedReplacementRemovesItsTemporary) {
  std::string reason;
  {
    TFileReplacement replacement(fFiles);
    ASSERT_TRUE(replacement.Begin(PathOf("catalogue.xml"), reason)) << reason;
    ASSERT_TRUE(replacement.File().Append("half", reason)) << reason;
    // Begun again: the first temporary goes.
    ASSERT_TRUE(replacement.Begin(PathOf("catalogue.xml"), reason)) << reason;
    EXPECT_EQ(fDir.Names().size(), 2u);
  }
  EXPECT_EQ(ReadWholeFile(fDir / "catalogue.xml"), kOld);
  EXPECT_EQ(fDir.Names(), std::vector<std::string>{"catalogue.xml"});
  TFileReplacement replacement(fFiles);
  EXPECT_FALSE(replacement.Commit(reason));
}

// Run once to learn its calls, the save is replayed failing each one in turn.
TEST_F(FileReplacementTest, EachCallFailingLeavesTheOldFileWholeAndNoTemporary) {
  std::string reason;
  TFaultyFileSystem learner;
  ASSERT_TRUE(Save(learner, reason)) << reason;
  const std::vector<TCall> calls = learner.Log();
  // The commit's own calls, in the only order that is safe.
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[calls.size() - 3].Kind, TCallKind::Sync);
  EXPECT_EQ(calls[calls.size() - 2].Kind, TCallKind::Rename);
  EXPECT_EQ(calls[calls.size() - 1].Kind, TCallKind::SyncFolder);
  for (size_t failed = 0; failed < calls.size(); ++failed) {
    const TCallKind kind = calls[failed].Kind;
    SCOPED_TRACE(std::string(testing::KindName(kind)) + " failing, call " + std::to_string(failed));
    WriteWholeFile(fDir / "catalogue.xml", kOld);
    TFaultyFileSystem files;
    files.FailCall(failed);
    reason.clear();
    EXPECT_FALSE(Save(files, reason));
    EXPECT_NE(reason.find("panne simulée"), std::string::npos) << reason;
    ASSERT_GT(files.Log().size(), failed);
    EXPECT_TRUE(files.Log()[failed].Failed);
    EXPECT_EQ(files.Log()[failed].Kind, kind);
    // Once renamed the new file is in place, whole, and the failure says
    // its name may not last.
    if (kind == TCallKind::SyncFolder) {
      EXPECT_EQ(reason.rfind("synchronisation du dossier : ", 0), 0u) << reason;
      EXPECT_EQ(ReadWholeFile(fDir / "catalogue.xml"), kNew);
    } else {
      EXPECT_EQ(ReadWholeFile(fDir / "catalogue.xml"), kOld);
    }
    if (kind == TCallKind::Sync) {
      EXPECT_EQ(reason.rfind("synchronisation du nouveau fichier : ", 0), 0u) << reason;
    }
    if (kind == TCallKind::Rename) {
      EXPECT_EQ(reason.rfind("remplacement du fichier : ", 0), 0u) << reason;
    }
    EXPECT_EQ(fDir.Names(), std::vector<std::string>{"catalogue.xml"});
  }
}

// Stopped at any call, then the power cut: the name holds the old file or
// the new one, whole.
TEST_F(FileReplacementTest, ACrashAndAPowerCutAtAnyCallLeaveTheOldFileOrTheNewOne) {
  std::string reason;
  TFaultyFileSystem learner;
  ASSERT_TRUE(Save(learner, reason)) << reason;
  const size_t calls = learner.Calls();
  for (size_t crash = 0; crash <= calls; ++crash) {
    SCOPED_TRACE("crash at call " + std::to_string(crash));
    WriteWholeFile(fDir / "catalogue.xml", kOld);
    TFaultyFileSystem files;
    files.CrashAt(crash);
    const bool saved = Save(files, reason);
    ASSERT_TRUE(files.PowerCut(reason)) << reason;
    const std::string after = ReadWholeFile(fDir / "catalogue.xml");
    EXPECT_TRUE(after == kOld || after == kNew) << after;
    if (saved) {
      EXPECT_EQ(after, kNew);
    }
    // What a crash leaves behind is a temporary a later start recognises.
    for (const std::string& name : fDir.Names()) {
      if (name == "catalogue.xml") continue;
      EXPECT_TRUE(IsTemporaryNameFor(name, "catalogue.xml")) << name;
      std::error_code ignored;
      fs::remove(fDir / name, ignored);
    }
  }
}

TEST_F(FileReplacementTest, ATargetBusyKeepsTheSyncedTemporaryForTheNextCommit) {
  TFaultyFileSystem files;
  files.FailCall(0, OfKind(TCallKind::Rename), TFailure::TargetBusy);
  const std::string target = PathOf("catalogue.xml");
  std::string reason;
  TFileReplacement replacement(files);
  ASSERT_TRUE(replacement.Begin(target, reason)) << reason;
  ASSERT_TRUE(replacement.File().Append(kNew, reason)) << reason;
  EXPECT_FALSE(replacement.Commit(reason));
  EXPECT_TRUE(replacement.TargetBusy());
  EXPECT_EQ(reason.rfind("remplacement du fichier : ", 0), 0u) << reason;
  EXPECT_EQ(ReadWholeFile(fDir / "catalogue.xml"), kOld);
  EXPECT_EQ(ReadWholeFile(FromUtf8Name(replacement.TemporaryName())), kNew);

  ASSERT_TRUE(replacement.Commit(reason)) << reason;
  EXPECT_FALSE(replacement.TargetBusy());
  EXPECT_EQ(ReadWholeFile(fDir / "catalogue.xml"), kNew);
  EXPECT_EQ(fDir.Names(), std::vector<std::string>{"catalogue.xml"});
  // Synced once: what a power cut leaves is the whole new file.
  ASSERT_TRUE(files.PowerCut(reason)) << reason;
  EXPECT_EQ(ReadWholeFile(fDir / "catalogue.xml"), kNew);
}

}  // namespace
}  // namespace vorelan
