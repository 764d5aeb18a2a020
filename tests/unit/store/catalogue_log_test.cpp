// The catalogue's write-ahead log at work: changes made durable and replayed
// by the next start, checkpoints, and the disk failing at every step of them
// (through a file system that fails when told, and a disk writer the test
// runs by hand).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/disk_writer.h"
#include "store/catalogue_log.h"
#include "store/log_frames.h"
#include "store/lxmldbmanager_unit.h"
#include "tests/support/fake_platform.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/message_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/store/store_paths.h"

namespace vorelan {
namespace {

namespace fs = std::filesystem;
using testing::ByCode;
using testing::OfKind;
using testing::ReadWholeFile;
using testing::TCall;
using testing::TCallKind;
using testing::TFaultyFileSystem;
using testing::WriteWholeFile;

const std::string kCatalogue =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
    "<catalogue>\r\n"
    "  <articles>\r\n"
    "    <article code=\"A\">\r\n"
    "      <code>A</code>\r\n"
    "      <designation>alpha</designation>\r\n"
    "    </article>\r\n"
    "  </articles>\r\n"
    "</catalogue>\r\n";

// One server's catalogue and log over the files of a folder, on a file
// system the test may fail, and a disk writer it runs by hand.
class TServerUnderTest {
 public:
  TServerUnderTest(const fs::path& ADir, TFileSystem& AFileSystem,
                   TCatalogueLogSettings ASettings = {})
      : fDir(ADir) {
    std::string reason;
    Store = TXMLDBManager::Create((ADir / "Articles.xml").string(), reason, AFileSystem);
    if (!Store) {
      Reason = reason;
      return;
    }
    ASettings.FileName = (ADir / "Articles.wal").string();
    Log = std::make_unique<TCatalogueLog>(*Store, Writer, Timers, ASettings);
    Log->OnDurable = [this](uint64_t UpTo, bool Ok) { (Ok ? DurableUpTo : FailedUpTo) = UpTo; };
    Started = Log->Recover(Reason);
  }

  // A change as a request makes it: the store's writes, a line of journal,
  // then the frame. Answers the frame its reply waits for.
  uint64_t Change(const std::string& ACode, const std::string& ADesignation) {
    Store->Put(ByCode(ACode) + ".code=" + EscapePathValue(ACode));
    Store->Put(ByCode(ACode) + ".designation=" + EscapePathValue(ADesignation));
    Log->AppendToSideFile((fDir / "journal.log").string(), ACode + ";" + ADesignation + "\r\n");
    const uint64_t ticket = Log->EndOfChange();
    Log->Flush();
    return ticket;
  }
  std::string Designation(const std::string& ACode) {
    return Store->Get(ByCode(ACode) + ".designation", -1);
  }
  // Runs what waits on the disk writer, and the steps of a checkpoint.
  void RunDisk() {
    for (int turns = 0; turns < 1000 && (Writer.Pending() > 0 || Log->CheckpointRunning());
         ++turns) {
      Writer.RunAll();
      Timers.Advance(5);
    }
  }

  fs::path fDir;
  testing::FakeTimerFactory Timers;
  TManualDiskWriter Writer;
  std::unique_ptr<TXMLDBManager> Store;
  std::unique_ptr<TCatalogueLog> Log;
  bool Started = false;
  std::string Reason;
  uint64_t DurableUpTo = 0;
  uint64_t FailedUpTo = 0;
};

class CatalogueLogTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteWholeFile(fDir / "Articles.xml", kCatalogue); }

  // A settings with a bound so small that every group is followed by a
  // checkpoint.
  static TCatalogueLogSettings CheckpointAlways() {
    TCatalogueLogSettings settings;
    settings.MinBound = 1;
    return settings;
  }

  testing::MessageCapture fMessages;
  testing::TTempDir fDir;
};

TEST_F(CatalogueLogTest, AChangeIsDurableOnceItsGroupIsSyncedAndTheNextStartReplaysIt) {
  {
    TServerUnderTest server(fDir.Path(), SystemFileSystem());
    ASSERT_TRUE(server.Started) << server.Reason;
    const uint64_t first = server.Change("B", "bravo");
    // A group is on its way: the next changes wait for it, together.
    const uint64_t second = server.Change("C", "charlie");
    const uint64_t third = server.Change("A", "alpha bis");
    EXPECT_EQ(server.DurableUpTo, 0u);
    // Each group: its frames synced (the replies may go), then its bytes
    // written beside the catalogue.
    ASSERT_TRUE(server.Writer.RunNext());
    EXPECT_EQ(server.DurableUpTo, first);
    ASSERT_TRUE(server.Writer.RunNext());
    EXPECT_EQ(ReadWholeFile(fDir / "journal.log"), "B;bravo\r\n");
    ASSERT_TRUE(server.Writer.RunNext());
    EXPECT_EQ(server.DurableUpTo, third);
    EXPECT_GT(third, second);
    ASSERT_TRUE(server.Writer.RunNext());
    EXPECT_FALSE(server.Writer.RunNext());
    // Gone without a stop, as after a crash: the file never changed.
  }
  EXPECT_EQ(ReadWholeFile(fDir / "Articles.xml"), kCatalogue);
  EXPECT_EQ(ReadWholeFile(fDir / "journal.log"), "B;bravo\r\nC;charlie\r\nA;alpha bis\r\n");
  // The journal's bytes are written again at the start, at their place.
  WriteWholeFile(fDir / "journal.log", "B;bravo\r\n");
  TServerUnderTest again(fDir.Path(), SystemFileSystem());
  ASSERT_TRUE(again.Started) << again.Reason;
  EXPECT_EQ(again.Log->Replayed(), 3u);
  EXPECT_EQ(again.Designation("B"), "bravo");
  EXPECT_EQ(again.Designation("C"), "charlie");
  EXPECT_EQ(again.Designation("A"), "alpha bis");
  EXPECT_EQ(ReadWholeFile(fDir / "journal.log"), "B;bravo\r\nC;charlie\r\nA;alpha bis\r\n");
  // Numbering goes on from the log.
  EXPECT_EQ(again.Change("D", "delta"), 4u);
}

TEST_F(CatalogueLogTest, ACheckpointWritesTheFileAndStartsTheLogAgain) {
  std::string expected;
  {
    TServerUnderTest server(fDir.Path(), SystemFileSystem(), CheckpointAlways());
    ASSERT_TRUE(server.Started) << server.Reason;
    server.Change("B", "bravo");
    server.RunDisk();
    EXPECT_FALSE(server.Log->CheckpointRunning());
    EXPECT_EQ(server.Log->LogBytes(), 0u);
    expected = server.Store->DocumentText();
  }
  EXPECT_EQ(ReadWholeFile(fDir / "Articles.xml"), expected);
  const TLogScan scan = ScanLog(ReadWholeFile(fDir / "Articles.wal"));
  EXPECT_EQ(scan.Outcome, TLogScan::TOutcome::Whole);
  EXPECT_EQ(scan.Base, 1u);
  EXPECT_TRUE(scan.Frames.empty());
  TServerUnderTest again(fDir.Path(), SystemFileSystem());
  ASSERT_TRUE(again.Started) << again.Reason;
  EXPECT_EQ(again.Log->Replayed(), 0u);
  EXPECT_EQ(again.Designation("B"), "bravo");
}

TEST_F(CatalogueLogTest, ChangesMadeWhileACheckpointIsWrittenStayInTheLog) {
  {
    TServerUnderTest server(fDir.Path(), SystemFileSystem(), CheckpointAlways());
    ASSERT_TRUE(server.Started) << server.Reason;
    server.Change("B", "bravo");
    server.Writer.RunNext();  // the group: a checkpoint begins
    ASSERT_TRUE(server.Log->CheckpointRunning());
    server.Change("C", "charlie");
    server.Change("B", "bravo bis");
    server.RunDisk();
  }
  TServerUnderTest again(fDir.Path(), SystemFileSystem());
  ASSERT_TRUE(again.Started) << again.Reason;
  EXPECT_EQ(again.Designation("B"), "bravo bis");
  EXPECT_EQ(again.Designation("C"), "charlie");
}

TEST_F(CatalogueLogTest, CloseLeavesTheFileHoldingEveryChangeAndTheLogEmpty) {
  TServerUnderTest server(fDir.Path(), SystemFileSystem());
  ASSERT_TRUE(server.Started) << server.Reason;
  server.Change("B", "bravo");
  std::string reason;
  ASSERT_TRUE(server.Log->Close(reason)) << reason;
  EXPECT_EQ(ReadWholeFile(fDir / "Articles.xml"), server.Store->DocumentText());
  EXPECT_TRUE(ScanLog(ReadWholeFile(fDir / "Articles.wal")).Frames.empty());
}

TEST_F(CatalogueLogTest, AFailedSyncIsNeverOkAndItsFramesAreWrittenAgainToANewFile) {
  TFaultyFileSystem faulty;
  {
    TServerUnderTest server(fDir.Path(), faulty);
    ASSERT_TRUE(server.Started) << server.Reason;
    // The log's file (its name may still be the temporary it was made as).
    faulty.FailCall(0, [](const TCall& c) {
      return c.Kind == TCallKind::Sync && c.Name.find("Articles.wal") != std::string::npos;
    });
    const uint64_t refused = server.Change("B", "bravo");
    server.Writer.RunAll();
    EXPECT_EQ(server.FailedUpTo, refused);
    EXPECT_EQ(server.DurableUpTo, 0u);
    const size_t before = faulty.Calls();
    const uint64_t next = server.Change("C", "charlie");
    server.Writer.RunAll();
    EXPECT_EQ(server.DurableUpTo, next);
    // The log was written anew, not synced again and trusted.
    bool renamed = false;
    const std::vector<TCall> calls = faulty.Log();
    for (size_t i = before; i < calls.size(); ++i) {
      renamed = renamed || (calls[i].Kind == TCallKind::CreateTemporary &&
                            calls[i].Name.ends_with("Articles.wal"));
    }
    EXPECT_TRUE(renamed);
    std::string reason;
    ASSERT_TRUE(faulty.PowerCut(reason)) << reason;
  }
  TServerUnderTest again(fDir.Path(), SystemFileSystem());
  ASSERT_TRUE(again.Started) << again.Reason;
  EXPECT_EQ(again.Designation("B"), "bravo");
  EXPECT_EQ(again.Designation("C"), "charlie");
}

// A disk nearly full, or a size limit, refuses the room the log keeps ahead
// of its frames: the frames, which fit, still go.
TEST_F(CatalogueLogTest, AChangeIsDurableWhereTheLogCannotBeGivenRoom) {
  TFaultyFileSystem faulty;
  {
    TServerUnderTest server(fDir.Path(), faulty);
    ASSERT_TRUE(server.Started) << server.Reason;
    faulty.FailCall(0, [](const TCall& c) {
      return c.Kind == TCallKind::WriteAt && c.Name.find("Articles.wal") != std::string::npos;
    });
    const uint64_t ticket = server.Change("B", "bravo");
    server.Writer.RunAll();
    EXPECT_EQ(server.DurableUpTo, ticket);
    EXPECT_EQ(server.FailedUpTo, 0u);
    const uint64_t next = server.Change("C", "charlie");
    server.Writer.RunAll();
    EXPECT_EQ(server.DurableUpTo, next);
  }
  TServerUnderTest again(fDir.Path(), SystemFileSystem());
  ASSERT_TRUE(again.Started) << again.Reason;
  EXPECT_EQ(again.Designation("B"), "bravo");
  EXPECT_EQ(again.Designation("C"), "charlie");
}

TEST_F(CatalogueLogTest, AFailedSyncIsRetriedWithoutNewChanges) {
  TFaultyFileSystem faulty;
  TServerUnderTest server(fDir.Path(), faulty);
  ASSERT_TRUE(server.Started) << server.Reason;
  faulty.FailCall(0, OfKind(TCallKind::Sync));
  const uint64_t refused = server.Change("B", "bravo");
  server.Writer.RunAll();
  ASSERT_EQ(server.FailedUpTo, refused);
  server.Timers.Advance(TCatalogueLogSettings{}.RetryMs);
  server.Writer.RunAll();
  EXPECT_EQ(server.DurableUpTo, refused);
}

// A server that makes changes, checkpoints after each group, and is stopped
// at the call Crash of its file system (never, when past its calls) by a
// crash and a power cut: answers the changes acknowledged before it.
std::vector<std::string> RunUntilCrash(const fs::path& ADir, size_t Crash, size_t& Calls) {
  TFaultyFileSystem faulty;
  TServerUnderTest server(ADir, faulty, [] {
    TCatalogueLogSettings settings;
    settings.MinBound = 1;
    settings.RetryMs = 1;
    return settings;
  }());
  if (!server.Started) return {};
  faulty.CrashAt(Crash);
  std::vector<std::string> acknowledged;
  for (int i = 0; i < 4 && !faulty.Crashed(); ++i) {
    const std::string code = "K" + std::to_string(i);
    const uint64_t ticket = server.Change(code, "valeur " + std::to_string(i));
    server.RunDisk();
    if (server.DurableUpTo >= ticket) acknowledged.push_back(code);
  }
  Calls = faulty.Calls();
  std::string reason;
  EXPECT_TRUE(faulty.PowerCut(reason)) << reason;
  return acknowledged;
}

TEST_F(CatalogueLogTest, ACrashAtAnyCallOfChangesAndCheckpointsLosesNoAcknowledgedChange) {
  size_t calls = 0;
  {
    testing::TTempDir learn;
    WriteWholeFile(learn / "Articles.xml", kCatalogue);
    RunUntilCrash(learn.Path(), SIZE_MAX, calls);
  }
  ASSERT_GT(calls, 20u);
  for (size_t crash = 0; crash < calls; ++crash) {
    testing::TTempDir dir;
    WriteWholeFile(dir / "Articles.xml", kCatalogue);
    size_t made = 0;
    const std::vector<std::string> acknowledged = RunUntilCrash(dir.Path(), crash, made);
    TServerUnderTest after(dir.Path(), SystemFileSystem());
    ASSERT_TRUE(after.Started) << "crash at call " << crash << ": " << after.Reason;
    for (const std::string& code : acknowledged) {
      EXPECT_EQ(after.Designation(code), "valeur " + code.substr(1)) << "crash at call " << crash;
    }
    EXPECT_EQ(after.Designation("A"), "alpha");
  }
}

TEST_F(CatalogueLogTest, ATornLastFrameIsDroppedWithOneWarning) {
  {
    TServerUnderTest server(fDir.Path(), SystemFileSystem());
    server.Change("B", "bravo");
    server.Change("C", "charlie");
    server.RunDisk();
  }
  const std::string whole = ReadWholeFile(fDir / "Articles.wal");
  const TLogScan scan = ScanLog(whole);
  ASSERT_EQ(scan.Frames.size(), 2u);
  const uint64_t lastEnd = scan.Frames[1].Offset + scan.Frames[1].Length;
  ASSERT_LT(lastEnd, whole.size()) << "the room ahead of the frames";
  // A crash in the middle of the last frame's write: its end never reached
  // the room the log keeps after its frames, or the file had no room.
  struct TCase {
    const char* What;
    std::string Log;
  };
  std::string zeroed = whole;
  for (uint64_t i = lastEnd - 3; i < lastEnd; ++i) zeroed[i] = '\0';
  for (const TCase& c :
       {TCase{"end zeroed in the room", zeroed}, TCase{"file cut", whole.substr(0, lastEnd - 3)}}) {
    SCOPED_TRACE(c.What);
    WriteWholeFile(fDir / "Articles.wal", c.Log);
    fMessages.Clear();
    TServerUnderTest again(fDir.Path(), SystemFileSystem());
    ASSERT_TRUE(again.Started) << again.Reason;
    EXPECT_EQ(again.Designation("B"), "bravo");
    EXPECT_EQ(again.Designation("C"), "");
    // Said once, as a notice: on stderr at once, in the trace once it exists.
    int said = 0;
    for (int i = 0; i < fMessages.Trace().Count(); ++i) {
      said += fMessages.Trace().Line(i).find("fin du journal d'écriture incomplète") !=
              std::string::npos;
    }
    EXPECT_EQ(said, 1);
    // A warning would be lost: the start runs before the trace exists.
    EXPECT_TRUE(fMessages.Warnings().empty());
    // The cut is for good: the next frame follows the good ones.
    again.Change("D", "delta");
    again.RunDisk();
    const TLogScan after = ScanLog(ReadWholeFile(fDir / "Articles.wal"));
    EXPECT_EQ(after.Outcome, TLogScan::TOutcome::Whole);
    EXPECT_EQ(after.Frames.size(), 2u);
  }
}

TEST_F(CatalogueLogTest, ADamagedFrameFollowedByGoodOnesStopsTheStartNamingItsPlace) {
  {
    TServerUnderTest server(fDir.Path(), SystemFileSystem());
    server.Change("B", "bravo");
    server.Change("C", "charlie");
    server.RunDisk();
  }
  std::string log = ReadWholeFile(fDir / "Articles.wal");
  const TLogScan scan = ScanLog(log);
  ASSERT_EQ(scan.Frames.size(), 2u);
  log[scan.Frames[0].Offset + 20] ^= 0x01;
  WriteWholeFile(fDir / "Articles.wal", log);
  TServerUnderTest again(fDir.Path(), SystemFileSystem());
  EXPECT_FALSE(again.Started);
  EXPECT_NE(again.Reason.find("Articles.wal"), std::string::npos) << again.Reason;
  EXPECT_NE(again.Reason.find(std::to_string(scan.Frames[0].Offset)), std::string::npos)
      << again.Reason;
  // Nothing was touched.
  EXPECT_EQ(ReadWholeFile(fDir / "Articles.wal"), log);
}

}  // namespace
}  // namespace vorelan
