// Replacing a file whole or not at all.
#include "platform/os/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/stop_requests.h"

#include "tests/support/temp_dir.h"

namespace vorelan {
namespace {

namespace fs = std::filesystem;

using testing::ReadWholeFile;
using testing::TTempDir;
using testing::WriteWholeFile;

// A previous file to copy runs from: the alphabet over and over.
std::string Letters(int Count) {
  std::string text;
  // The letter at offset i is 'a' + i % 26, so a run copied from offset 3 begins with "def" and
  // one taken from a slightly wrong offset does not compare equal.
  for (int i = 0; i < Count; ++i) text += static_cast<char>('a' + i % 26);
  return text;
}

// The one temporary file beside catalogue.xml in Dir; empty when there is
// not exactly one.
fs::path TemporaryBesideTheCatalogue(const TTempDir& Dir) {
  const std::vector<std::string> names = Dir.Names();
  // The catalogue is there before the writer opens, so two names mean the catalogue and one
  // temporary. Callers check for the empty path first, because fs::file_size throws on it.
  if (names.size() != 2) return {};
  return Dir / (names[0] == "catalogue.xml" ? names[1] : names[0]);
}

TEST(AtomicFile, ReplacesTheContentAndKeepsThePermissions) {
  TTempDir dir;
  const fs::path file = dir / "history.txt";
  WriteWholeFile(file, "old");
  ::chmod(file.c_str(), 0600);
  std::string reason;
  ASSERT_TRUE(ReplaceFileWith(file, std::string(200000, 'x') + "end", reason)) << reason;
  EXPECT_EQ(ReadWholeFile(file), std::string(200000, 'x') + "end");
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions. 0600 differs from the 0644 a new
  // file gets, so it can only come from the old file.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"history.txt"});
}

TEST(AtomicFile, ANewFileIsCreatedReadableByAll) {
  TTempDir dir;
  const fs::path file = dir / "new.txt";
  std::string reason;
  ASSERT_TRUE(ReplaceFileWith(file, "a\r\n", reason)) << reason;
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST(AtomicFile, AFailedReplacementLeavesTheOldFileAndNoTemporary) {
  TTempDir dir;
  // A folder in the way: the rename over it fails at the last step.
  const fs::path target = dir / "busy";
  fs::create_directory(target);
  // Something inside the folder, to show afterwards that the failed rename did not touch it.
  WriteWholeFile(target / "inside", "kept");
  std::string reason;
  EXPECT_FALSE(ReplaceFileWith(target, "new", reason));
  // The reason names the step that failed: here the replacement, in the case below the creation of
  // the temporary file.
  EXPECT_NE(reason.find("remplacement du fichier"), std::string::npos) << reason;
  EXPECT_EQ(ReadWholeFile(target / "inside"), "kept");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"busy"});

  EXPECT_FALSE(ReplaceFileWith(dir / "missing" / "file", "new", reason));
  EXPECT_NE(reason.find("création du fichier temporaire impossible"), std::string::npos);
}

TEST(AtomicFile, AnAbandonedReplacementRemovesItsTemporary) {
  TTempDir dir;
  const fs::path file = dir / "catalogue.xml";
  WriteWholeFile(file, "old");
  {
    // The writer goes at the end of this block without a Commit. Its destructor has to remove the
    // temporary, so the checks come after the block.
    TAtomicFileWriter writer;
    std::string reason;
    ASSERT_TRUE(writer.Open(file, reason));
    writer.Write("half");
  }
  EXPECT_EQ(ReadWholeFile(file), "old");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"catalogue.xml"});
}

// Runs Body with writes past Limit bytes failing as on a full disk.
template <typename TBody>
void WithFileSizeLimit(rlim_t Limit, TBody Body) {
  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  // Only the soft limit is lowered. The hard one stays, so the process may raise the soft limit
  // back without privileges.
  small.rlim_cur = Limit;
  // By default a write past the limit raises SIGXFSZ, which ends the process. This must come
  // before the limit is lowered, so that Body sees a failed write instead.
  FailWritesPastFileSizeLimit();
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  Body();
  // The limit holds for the whole process, later tests included. An ASSERT that fails inside a
  // lambda given as Body returns from that lambda only, so this line is still reached.
  setrlimit(RLIMIT_FSIZE, &saved);
}

TEST(AtomicFile, AWriteThatFailsHalfWayLeavesTheOldFileWholeAndNoTemporary) {
  TTempDir dir;
  const fs::path source = dir / "source.bin";
  // Written before the limit is set: its 300000 bytes would not fit under 100000 either.
  WriteWholeFile(source, std::string(300000, 's'));
  TOpenFile opened;
  std::string reason;
  ASSERT_TRUE(opened.OpenForReading(source, reason)) << reason;
  struct Case {
    const char* how;
    // A plain function pointer, so the lambdas below capture nothing and get the writer and the
    // source as arguments.
    void (*add)(TAtomicFileWriter&, const TOpenFile&);
  };
  const Case cases[] = {
      {"written",
       [](TAtomicFileWriter& w, const TOpenFile&) { w.Write(std::string(300000, 'n')); }},
      {"copied", [](TAtomicFileWriter& w, const TOpenFile& s) { w.Copy(s, 0, 300000); }},
      {"both",
       [](TAtomicFileWriter& w, const TOpenFile& s) {
         w.Write("head");
         // With the 4 bytes of "head" this makes 200004, past the limit of 100000 while another
         // write is still to follow.
         w.Copy(s, 10, 200000);
         w.Write(std::string(100000, 't'));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    const fs::path file = dir / "catalogue.xml";
    WriteWholeFile(file, "old content");
    // Starts as true, so a body that returns early at its ASSERT fails the check below instead of
    // passing for a refused commit.
    bool committed = true;
    WithFileSizeLimit(100000, [&] {
      // Declared inside the body, so the writer is gone before the folder is listed.
      TAtomicFileWriter writer;
      ASSERT_TRUE(writer.Open(file, reason)) << reason;
      c.add(writer, opened);
      committed = writer.Commit(reason);
    });
    EXPECT_FALSE(committed);
    EXPECT_NE(reason.find("écriture"), std::string::npos) << reason;
    EXPECT_EQ(ReadWholeFile(file), "old content");
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"catalogue.xml", "source.bin"}));
  }
}

TEST(AtomicFile, CopiedRunsOfAnotherFileLandBetweenWrittenBytesAndTheNewFileStaysOpen) {
  TTempDir dir;
  const fs::path file = dir / "catalogue.xml";
  const std::string previous = Letters(50000);
  WriteWholeFile(file, previous);
  TOpenFile source;
  std::string reason;
  ASSERT_TRUE(source.OpenForReading(file, reason)) << reason;

  TAtomicFileWriter writer;
  ASSERT_TRUE(writer.Open(file, reason)) << reason;
  writer.Write("<");
  writer.Copy(source, 3, 40000);
  writer.Write(">");
  writer.Copy(source, 0, 5);
  // 1 + 40000 + 1 + 5 bytes.
  EXPECT_EQ(writer.Size(), 40007u);
  // On failure the returned file is not open, which is how the caller tells.
  const TOpenFile kept = writer.CommitKeepingOpen(reason);
  ASSERT_TRUE(kept.IsOpen()) << reason;

  const std::string expected = "<" + previous.substr(3, 40000) + ">" + previous.substr(0, 5);
  EXPECT_EQ(ReadWholeFile(file), expected);
  // The file kept open is the one now at the name, and reads as it.
  TFileIdentity onDisk, ofKept;
  ASSERT_TRUE(IdentityOf(file, onDisk));
  ASSERT_TRUE(kept.Identity(ofKept));
  EXPECT_TRUE(ofKept.SameFileAs(onDisk));
  EXPECT_TRUE(ofKept.SameSizeAndTime(onDisk));
  EXPECT_TRUE(ofKept.Regular);
  EXPECT_EQ(ofKept.Size, expected.size());
  // ReadFromStart fills memory the caller provides, so the string has its full length beforehand.
  std::string back(expected.size(), '\0');
  ASSERT_TRUE(kept.ReadFromStart(back.data(), back.size(), reason)) << reason;
  EXPECT_EQ(back, expected);
  // The source, the replaced file, still reads as it was.
  TFileIdentity ofSource;
  // The name now leads to a new file, while source holds the old one it was opened on: 50000 bytes
  // against the 40007 at the name.
  ASSERT_TRUE(source.Identity(ofSource));
  EXPECT_FALSE(ofSource.SameFileAs(onDisk));
  EXPECT_EQ(ofSource.Size, previous.size());
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"catalogue.xml"});
}

// Queued, the same file is written in steps of any size, and nothing
// reaches the temporary file before its step.
TEST(AtomicFile, QueuedWorkIsWrittenInStepsOfAnySize) {
  TTempDir dir;
  const fs::path file = dir / "catalogue.xml";
  const std::string previous = Letters(50000);
  WriteWholeFile(file, previous);
  TOpenFile source;
  std::string reason;
  ASSERT_TRUE(source.OpenForReading(file, reason)) << reason;
  // The source is opened once and stays on the first file, so every round expects the same content
  // although the rounds before have replaced the catalogue.
  const std::string expected = "<" + previous.substr(3, 40000) + ">" + previous.substr(0, 5);

  // A budget that needs many steps, an odd one that does not line up with the runs, and one larger
  // than the whole file.
  for (const uint64_t budget : {uint64_t{1000}, uint64_t{4093}, uint64_t{1} << 20}) {
    SCOPED_TRACE(budget);
    TAtomicFileWriter writer;
    ASSERT_TRUE(writer.Open(file, reason)) << reason;
    writer.QueueWork();
    writer.Write("<");
    writer.Copy(source, 3, 40000);
    writer.Write(">");
    writer.Copy(source, 0, 5);
    // Queued bytes count at once, though the file is still empty just below.
    EXPECT_EQ(writer.Size(), 40007u);
    const fs::path temporary = TemporaryBesideTheCatalogue(dir);
    ASSERT_FALSE(temporary.empty());
    EXPECT_EQ(fs::file_size(temporary), 0u);
    uint64_t steps = 0;
    while (!writer.WriteSome(budget)) ASSERT_LT(++steps, 100u);
    // The call that finishes the work returns true and is not counted, hence 40006 and not 40007.
    // A budget of 1000 takes 41 calls and counts 40, 4093 takes 10 and counts 9, and the largest
    // finishes in its first call and counts 0.
    EXPECT_EQ(steps, 40006 / budget);
    EXPECT_EQ(fs::file_size(temporary), 40007u);
    steps = 0;
    while (!writer.WaitForSome(budget)) ASSERT_LT(++steps, 100u);
    ASSERT_TRUE(writer.Commit(reason)) << reason;
    EXPECT_EQ(ReadWholeFile(file), expected);
  }
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"catalogue.xml"});
}

// Many new bytes are not held back: past a bound, they go to the file with
// the work queued before them, in order.
TEST(AtomicFile, QueuedNewBytesPastTheBoundAreWrittenAtOnceInOrder) {
  TTempDir dir;
  const fs::path file = dir / "catalogue.xml";
  WriteWholeFile(file, "0123456789");
  TOpenFile source;
  std::string reason;
  ASSERT_TRUE(source.OpenForReading(file, reason)) << reason;
  TAtomicFileWriter writer;
  ASSERT_TRUE(writer.Open(file, reason)) << reason;
  writer.QueueWork();
  writer.Copy(source, 2, 3);
  // 9 MiB in a single write, enough to pass the bound.
  const std::string many(size_t{9} << 20, 'x');
  writer.Write(many);
  const fs::path temporary = TemporaryBesideTheCatalogue(dir);
  ASSERT_FALSE(temporary.empty());
  // The 3 queued bytes are there too: the copy went out ahead of the new bytes.
  EXPECT_EQ(fs::file_size(temporary), 3 + many.size());
  writer.Copy(source, 0, 1);
  // Going past the bound does not end the queueing. This copy waits again, and Commit writes it
  // without a WriteSome before it.
  EXPECT_EQ(fs::file_size(temporary), 3 + many.size());
  ASSERT_TRUE(writer.Commit(reason)) << reason;
  EXPECT_EQ(ReadWholeFile(file), "234" + many + "0");
}

TEST(AtomicFile, ASourceShorterThanTheCopyAskedForFailsTheReplacement) {
  for (const bool queued : {false, true}) {
    SCOPED_TRACE(queued);
    TTempDir dir;
    const fs::path file = dir / "catalogue.xml";
    WriteWholeFile(file, "0123456789");
    TOpenFile source;
    std::string reason;
    ASSERT_TRUE(source.OpenForReading(file, reason)) << reason;
    TAtomicFileWriter writer;
    ASSERT_TRUE(writer.Open(file, reason)) << reason;
    if (queued) writer.QueueWork();
    // Only 6 of the 20 bytes asked for exist after offset 4.
    writer.Copy(source, 4, 20);
    if (queued) {
      // Queued, the source is not read before its step, so the shortage is not known yet.
      EXPECT_FALSE(writer.SourceFailed());
      // True means that no work is left, not that it succeeded. SourceFailed and the commit tell
      // the failure.
      EXPECT_TRUE(writer.WriteSome(1 << 20));
    }
    EXPECT_TRUE(writer.SourceFailed());
    EXPECT_FALSE(writer.CommitKeepingOpen(reason).IsOpen());
    EXPECT_EQ(ReadWholeFile(file), "0123456789");
    // The writer still exists here, so the temporary is gone without waiting for its destructor.
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"catalogue.xml"});
  }
}

TEST(AtomicFile, ItsTemporaryFilesAreToldFromEveryOtherName) {
  TTempDir dir;
  const fs::path file = dir / "Articles.xml";
  TAtomicFileWriter writer;
  std::string reason;
  ASSERT_TRUE(writer.Open(file, reason)) << reason;
  // Articles.xml itself was never created, so the folder holds only what the writer made.
  for (const std::string& name : dir.Names()) {
    EXPECT_TRUE(IsTemporaryNameFor(name, "Articles.xml")) << name;
  }
  struct Case {
    const char* name;
    bool temporary;
  };
  // What counts is the exact name, a dot, then six letters or digits. Three or seven characters, a
  // dash among them, another separator or another case of the name are all refused.
  const Case cases[] = {
      {"Articles.xml.aB3dE9", true},   {"Articles.xml.bak", false},
      {"Articles.xml.aB3dE9x", false}, {"Articles.xml.aB-dE9", false},
      {"Articles.xml", false},         {"Articles.xmlXaB3dE9", false},
      {"articles.xml.aB3dE9", false},  {"NewBarCodes.txt.aB3dE9", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsTemporaryNameFor(c.name, "Articles.xml"), c.temporary) << c.name;
  }
}

}  // namespace
}  // namespace vorelan
