// The write-ahead log's format (frames, changes) and the store's side of it:
// changes taken as after-images, and replayed onto the catalogue they came
// from, twice, or onto one that already holds them.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "store/log_change.h"
#include "store/log_frames.h"
#include "store/lxmldb_writer.h"
#include "store/lxmldbmanager_unit.h"
#include "tests/support/message_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/store/logged_changes.h"
#include "tests/unit/store/store_paths.h"

namespace vorelan {
namespace {

namespace fs = std::filesystem;
using testing::ByCode;
using testing::Replay;
using testing::TakeThroughTheLog;
using testing::WriteWholeFile;
using TOutcome = TLogScan::TOutcome;

// A log of the header and one frame per payload.
std::string LogOf(uint64_t Base, const std::vector<std::string>& Payloads) {
  // The frames are numbered from Base + 1 without a gap, since the header's Base is the last
  // number already spent: LogOf(41, three payloads) holds frames 42, 43 and 44.
  std::string log = EncodeLogHeader(Base);
  for (size_t i = 0; i < Payloads.size(); ++i) log += EncodeFrame(Base + 1 + i, Payloads[i]);
  return log;
}

TEST(LogFramesTest, AWholeLogGivesItsChangesInOrder) {
  // An empty payload is still a frame with its own number, and 70000 bytes is more than a
  // sixteen-bit length could count (65535).
  const std::string log = LogOf(41, {"un", "", std::string(70000, 'x')});
  const TLogScan scan = ScanLog(log);
  ASSERT_EQ(scan.Outcome, TOutcome::Whole);
  EXPECT_EQ(scan.Base, 41u);
  ASSERT_EQ(scan.Frames.size(), 3u);
  EXPECT_EQ(scan.Frames[0].Sequence, 42u);
  EXPECT_EQ(scan.Frames[0].Payload, "un");
  EXPECT_EQ(scan.Frames[1].Payload, "");
  EXPECT_EQ(scan.Frames[2].Payload.size(), 70000u);
  // Nothing follows the last frame here, so the good part ends exactly where the log does.
  EXPECT_EQ(scan.GoodEnd, log.size());
}

TEST(LogFramesTest, ALastFrameCutAnywhereIsATornTailDroppedAtItsStart) {
  const std::string whole = LogOf(0, {"premier", "second changement"});
  const uint64_t lastStart = ScanLog(whole).Frames[1].Offset;
  // The cuts run from no byte of the second frame to all of its bytes but one.
  for (size_t cut = lastStart; cut < whole.size(); ++cut) {
    const TLogScan scan = ScanLog(std::string_view(whole).substr(0, cut));
    // A cut at lastStart falls between two frames and leaves a shorter log that is whole; a single
    // byte more begins a frame that never ends. GoodEnd is the same in both cases, so a log cut
    // back there keeps its first frame and loses only the unfinished one.
    ASSERT_EQ(scan.Outcome, cut == lastStart ? TOutcome::Whole : TOutcome::TornTail) << cut;
    EXPECT_EQ(scan.Frames.size(), 1u);
    EXPECT_EQ(scan.GoodEnd, lastStart);
  }
}

TEST(LogFramesTest, AByteChangedIsDamageWhenAGoodFrameFollowsAndATornTailAtTheEnd) {
  const std::string whole = LogOf(7, {"premier", "deuxième", "troisième"});
  const TLogScan good = ScanLog(whole);
  struct TCase {
    size_t Frame;
    TOutcome Expected;
  };
  // A good frame after the bad one proves that the log once went further, so dropping the rest
  // would lose changes. With nothing good behind it, a bad last frame can't be told from a write
  // cut short.
  for (const TCase& c :
       {TCase{0, TOutcome::Damaged}, TCase{1, TOutcome::Damaged}, TCase{2, TOutcome::TornTail}}) {
    const TFrameView& frame = good.Frames[c.Frame];
    // The length, the checksum, the sequence and the payload alike.
    for (uint64_t at = frame.Offset; at < frame.Offset + frame.Length; ++at) {
      std::string bad = whole;
      // Flipping one bit always gives a different byte, whatever was there, so no pass of the loop
      // scans an unchanged log.
      bad[at] = static_cast<char>(bad[at] ^ 0x40);
      const TLogScan scan = ScanLog(bad);
      ASSERT_EQ(scan.Outcome, c.Expected) << "frame " << c.Frame << " byte " << at;
      // The place reported is the start of the frame, not the changed byte. Only the frames before
      // it are given: with frame 1 bad, one frame comes back, although frame 2 is intact.
      EXPECT_EQ(scan.BadOffset, frame.Offset);
      EXPECT_EQ(scan.Frames.size(), c.Frame);
    }
  }
}

TEST(LogFramesTest, ZerosAfterTheFramesAreRoomNotATornFrame) {
  const std::string frames = LogOf(3, {"premier", "second"});
  const TLogScan room = ScanLog(frames + std::string(4096, '\0'));
  EXPECT_EQ(room.Outcome, TOutcome::Whole);
  EXPECT_EQ(room.Frames.size(), 2u);
  // The good end stops before the zeros, so the next frame is written into the room and not after
  // it.
  EXPECT_EQ(room.GoodEnd, frames.size());
  // A frame begun in the room and cut short is torn.
  const std::string next = EncodeFrame(6, "troisième");
  // Base 3 and two frames use up 4 and 5, so 6 is the number due next. Ten of its bytes followed
  // by zeros must not pass for empty room.
  EXPECT_EQ(ScanLog(frames + next.substr(0, 10) + std::string(4096, '\0')).Outcome,
            TOutcome::TornTail);
}

TEST(LogFramesTest, AFrameMissingFromTheNumberingIsDamage) {
  // Both frames are intact and only number 2 is absent. A torn write can't explain that, so it is
  // damage even though the odd frame is the last.
  std::string log = EncodeLogHeader(0) + EncodeFrame(1, "a") + EncodeFrame(3, "c");
  EXPECT_EQ(ScanLog(log).Outcome, TOutcome::Damaged);
}

TEST(LogFramesTest, BytesWithoutAHeaderAreNoLog) {
  // In turn: nothing at all, text of another kind, a good frame with no header before it, and a
  // header cut short.
  for (const std::string& bytes :
       {std::string(), std::string("<?xml version=\"1.0\"?>"), EncodeFrame(0, "autre chose"),
        EncodeLogHeader(3).substr(0, 20)}) {
    EXPECT_EQ(ScanLog(bytes).Outcome, TOutcome::NotALog);
  }
}

TEST(LogChangeTest, AChangeReadsBackAsItWasAndACutOneDoesNot) {
  TLoggedChange change;
  // The second image is a single zero byte, which is lost if an image is ever handled as a C
  // string. The side write's offset below needs more than 32 bits.
  change.Records.push_back({2, "article", "code", "A.1", true, {"<a/>\r\n", std::string(1, '\0')}});
  change.Records.push_back({0, "article", "code", "", false, {}});
  change.Document = "<catalogue/>";
  change.SideWrites.push_back({"Data/Changes/2027-01-04.log", 1234567890123ull, "ligne\r\n"});
  const std::string payload = EncodeChange(change);
  TLoggedChange back;
  std::string reason;
  ASSERT_TRUE(DecodeChange(payload, back, reason)) << reason;
  EXPECT_EQ(back, change);
  // A shortened payload may be refused or may read as a smaller change; what it must never do is
  // read as the whole one.
  for (size_t cut = 0; cut < payload.size(); ++cut) {
    if (!DecodeChange(payload.substr(0, cut), back, reason)) continue;
    // A cut that falls between two entries reads as fewer entries.
    EXPECT_NE(back, change) << cut;
  }
  EXPECT_FALSE(DecodeChange(std::string(1, '\x09'), back, reason));
}

// --- The store's changes, replayed -------------------------------------------

const std::string kCatalogue =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
    "<catalogue>\r\n"
    "  <!-- deux listes -->\r\n"
    "  <fournisseurs>\r\n"
    "    <fournisseur id=\"F1\">\r\n"
    "      <nom>Grossiste</nom>\r\n"
    "    </fournisseur>\r\n"
    "  </fournisseurs>\r\n"
    "  <articles>\r\n"
    "    <article code=\"A\">\r\n"
    "      <code>A</code>\r\n"
    "      <designation>alpha</designation>\r\n"
    "      <stats>\r\n"
    "        <en_stock>non</en_stock>\r\n"
    "      </stats>\r\n"
    "    </article>\r\n"
    "    <article code=\"B\">\r\n"
    "      <code>B</code>\r\n"
    "    </article>\r\n"
    "    <article code=\"D\">\r\n"
    "      <code>D</code>\r\n"
    "      <designation>premier D</designation>\r\n"
    "    </article>\r\n"
    "    <article code=\"D\">\r\n"
    "      <code>D</code>\r\n"
    "      <designation>second D</designation>\r\n"
    "    </article>\r\n"
    "  </articles>\r\n"
    "</catalogue>\r\n";

class LogReplayTest : public ::testing::Test {
 protected:
  std::unique_ptr<TXMLDBManager> Load(const std::string& AText) {
    WriteWholeFile(fFile, AText);
    std::string reason;
    std::unique_ptr<TXMLDBManager> store = TXMLDBManager::Create(fFile, reason);
    // An ASSERT can't be used here: it returns without a value, and this function answers a store.
    EXPECT_NE(store, nullptr) << reason;
    return store;
  }

  // Runs each step on a store that logs, taking its change after each, and
  // answers the changes (through their bytes, as the log keeps them) and
  // the document the steps left.
  std::vector<TLoggedChange> Record(const std::vector<std::function<void(TXMLDBManager&)>>& Steps,
                                    std::string& After) {
    std::unique_ptr<TXMLDBManager> store = Load(kCatalogue);
    // Tracking starts before the first step, so that every step has a change to take. The stores
    // that only replay don't ask for it.
    store->TrackChanges();
    std::vector<TLoggedChange> changes;
    for (const auto& step : Steps) {
      step(*store);
      EXPECT_TRUE(store->HasUntakenChange());
      // Taking empties the store's pending change, so each step gives one change however many
      // writes it makes: the two writes that create N travel together.
      changes.push_back(TakeThroughTheLog(*store));
      EXPECT_FALSE(store->HasUntakenChange());
    }
    After = store->DocumentText();
    return changes;
  }

  testing::MessageCapture fMessages;
  testing::TTempDir fDir;
  // Built from fDir, so it has to stay declared after it. Every Load writes over this same file.
  std::string fFile = (fDir / "Articles.xml").string();
};

// What a day at the counter does to the catalogue, in the store's own writes.
const std::vector<std::function<void(TXMLDBManager&)>> kDay = {
    [](TXMLDBManager& s) { s.Put(ByCode("A") + ".designation=alpha bis"); },
    [](TXMLDBManager& s) { s.Put(ByCode("A") + ".stats.en_stock=oui"); },
    [](TXMLDBManager& s) {
      s.Put(ByCode("N") + ".code=N");
      s.Put(ByCode("N") + ".designation=nouveau");
    },
    [](TXMLDBManager& s) { s.Delete(ByCode("B")); },
    [](TXMLDBManager& s) { s.Put(ByCode("C") + ".code=C"); },
    [](TXMLDBManager& s) { s.Put(ByCode("B") + ".code=B"); },  // back, at the end now
    [](TXMLDBManager& s) { s.Delete(ByCode("D")); },           // the first D goes
    [](TXMLDBManager& s) { s.Put(ByCode("D") + ".designation=seul D"); },
    [](TXMLDBManager& s) { s.Put("fournisseurs.fournisseur-id=F1.nom=Autre"); },
    [](TXMLDBManager& s) { s.Delete(ByCode("N")); },
};

TEST_F(LogReplayTest, ReplayedOntoTheFileTheyCameFromTheChangesGiveTheCatalogueTheyMade) {
  std::string after;
  const std::vector<TLoggedChange> changes = Record(kDay, after);
  std::unique_ptr<TXMLDBManager> store = Load(kCatalogue);
  // B came back after C; of the two D, the second stayed.
  EXPECT_EQ(store->Get("articles.article.code", -1), "A;B;D;D");
  Replay(*store, changes);
  // N, C and then B are added at the end, the first D goes, and N is deleted last: A;D;D;N;C;B
  // becomes A;D;C;B. Only A and the remaining D have a designation.
  EXPECT_EQ(store->Get("articles.article.code", -1), "A;D;C;B");
  EXPECT_EQ(store->Get("articles.article.designation", -1), "alpha bis;seul D");
  // The whole text is compared, so the order, the comment and the line breaks must come out the
  // same too.
  EXPECT_EQ(store->DocumentText(), after);
  // Replaying over the finished catalogue passes through older states again: B is deleted, then
  // comes back at the end. That works because a change holds what a record became, not the step
  // that led there.
  Replay(*store, changes);
  EXPECT_EQ(store->DocumentText(), after) << "replayed twice";
}

TEST_F(LogReplayTest, ReplayedOntoACatalogueThatHoldsSomeOfThemTheyGiveTheSameCatalogue) {
  // A checkpoint written while changes went on holds any number of them.
  std::string after;
  const std::vector<TLoggedChange> changes = Record(kDay, after);
  // Both ends count: with 0 held the file is the original, and with all ten held it is already
  // complete.
  for (size_t held = 0; held <= changes.size(); ++held) {
    std::unique_ptr<TXMLDBManager> partial = Load(kCatalogue);
    Replay(*partial, std::vector<TLoggedChange>(changes.begin(), changes.begin() + held));
    std::unique_ptr<TXMLDBManager> store = Load(partial->DocumentText());
    // All the changes are replayed, not just those the file lacks, as nothing tells the store how
    // many it holds.
    Replay(*store, changes);
    EXPECT_EQ(store->DocumentText(), after) << held << " changes held already";
  }
}

TEST_F(LogReplayTest, AChangeAboveTheRecordsIsLoggedWhole) {
  std::string after;
  // The catalogue has no remises list, so this write adds one beside the others. No single record
  // can carry that, and the change takes the document itself.
  const std::vector<TLoggedChange> changes =
      Record({[](TXMLDBManager& s) { s.Put("remises.remise-taux=5.nom=ete"); }}, after);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_TRUE(changes[0].Document.has_value());
  std::unique_ptr<TXMLDBManager> store = Load(kCatalogue);
  Replay(*store, changes);
  EXPECT_EQ(store->DocumentText(), after);
}

TEST_F(LogReplayTest, AChangeThatDoesNotFitTheCatalogueIsRefused) {
  std::unique_ptr<TXMLDBManager> store = Load(kCatalogue);
  const std::string before = store->DocumentText();
  std::string reason;
  TLoggedChange noList;
  // The catalogue has only two lists, so a record placed in list 5 has nowhere to go.
  noList.Records.push_back({5, "article", "code", "A", false, {}});
  EXPECT_FALSE(store->ApplyChange(noList, reason));
  TLoggedChange badImage;
  // The record is for code A but its image says Z; applying it would put another article in A's
  // place.
  badImage.Records.push_back({1, "article", "code", "A", false, {"<article code=\"Z\"/>"}});
  EXPECT_FALSE(store->ApplyChange(badImage, reason));
  TLoggedChange unreadable;
  unreadable.Records.push_back({1, "article", "code", "A", false, {"<article code="}});
  EXPECT_FALSE(store->ApplyChange(unreadable, reason));
  // One store takes all three refusals, so a change applied halfway before being refused would
  // show here.
  EXPECT_EQ(store->DocumentText(), before);
}

}  // namespace
}  // namespace vorelan
