// The real server coming back from what a crash leaves: changes answered
// "ok" and then a kill (SIGKILL), so that the write-ahead log beside the
// catalogue file holds them and the file does not. A maintenance run
// replays them as a start does; a log whose last write was cut short loses
// only that write, said once; a log damaged before its end stops the start,
// saying where, and changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/server_fixture.h"
#include "tests/support/catalogue_checks.h"
#include "tests/support/catalogue_generator.h"

namespace vorelan::e2e {
namespace {

namespace fs = std::filesystem;
using testing::TCatalogueGenerator;
using testing::WriteWholeFile;

// The start of the warning a start gives for a torn end of the log.
constexpr const char* kTornTail = "TCatalogueLog.Recover : fin du journal";

// Code -> the designation it must be served with.
using TDesignations = std::map<std::string, std::string>;

class LogRecoveryTest : public ServerTest {
 protected:
  static constexpr int kArticles = 50;
  // The articles the tests edit and check, the first of the catalogue.
  static constexpr size_t kWatched = 16;

  void SetUp() override {
    const std::vector<std::string> all = generator.Codes(kArticles);
    codes.assign(all.begin(), all.begin() + kWatched);
    WriteServerData(Dir.Path(), 0, generator.Text(kArticles));  // each start picks its port
    ASSERT_NO_FATAL_FAILURE(StartServer(""));
    served = DesignationsServed();
  }

  // The designation the server gives now for each watched code.
  TDesignations DesignationsServed() {
    TDesignations now;
    for (const std::string& code : codes) now[code] = DesignationIn(Request("INFOARTICLE", code));
    return now;
  }

  // Each edit answered "ok" (and expected from then on), then the kill: the
  // log holds the edits, the catalogue file none of them.
  void EditThenKill(const TDesignations& Edits) {
    for (const auto& [code, designation] : Edits) {
      ASSERT_EQ(Request("UPDATEARTICLE", UpdateMessage(code, designation)), "ok") << code;
      served[code] = designation;
    }
    Server.Kill();
  }

  // The catalogue file holds every designation expected.
  void ExpectSaved() {
    const std::string saved = ReadWholeFile(Dir / "Data/Articles.xml");
    for (const auto& [code, designation] : served) {
      EXPECT_NE(
          ArticleIn(saved, code).find("<designation>" + XmlText(designation) + "</designation>"),
          std::string::npos)
          << code << " " << designation;
    }
  }

  fs::path LogFile() const { return Dir / "Data/Articles.wal"; }

  TCatalogueGenerator generator;
  std::vector<std::string> codes;
  TDesignations served;
};

// A maintenance run after a kill works on the catalogue the answered changes
// made: its listing shows them, and its end writes them into the file. The
// first run checks, the second lists.
TEST_F(LogRecoveryTest, AMaintenanceRunAfterAKillSeesTheAnsweredChanges) {
  const std::pair<std::string, std::string> runs[] = {{"check", codes[1]}, {"listing", codes[2]}};
  for (const auto& [mode, code] : runs) {
    SCOPED_TRACE(mode);
    if (!Server.Running()) {
      ASSERT_NO_FATAL_FAILURE(StartServer(""));
    }
    ASSERT_NO_FATAL_FAILURE(EditThenKill({{code, "APRES ARRET BRUTAL " + mode}}));

    TServerProcess run;
    ASSERT_TRUE(run.Start(Dir.Path(), {"--maintenance", mode}));
    ASSERT_TRUE(run.WaitForExit(30000));
    EXPECT_EQ(run.ExitStatus(), 0) << run.Stderr();
    if (mode == "listing") {
      for (const auto& [c, designation] : served) {
        EXPECT_NE(run.Stdout().find(c + ";" + designation + ";"), std::string::npos)
            << c << " " << designation << "\n"
            << run.Stdout();
      }
    }
    ExpectSaved();
    EXPECT_TRUE(HoldsOnlyItsHeader(ReadWholeFile(LogFile())));
  }
  // And a start after them serves the same.
  ASSERT_NO_FATAL_FAILURE(StartServer(""));
  EXPECT_EQ(DesignationsServed(), served);
}

// A log whose end holds no whole frame (a write a crash cut short, never
// answered): the start drops that end, says so once on stderr and in the
// trace with the byte where the good frames end, and serves every change
// before it. The log goes on from there: the next kill and start find
// nothing to drop.
TEST_F(LogRecoveryTest, ATornEndOfTheLogIsDroppedWithOneWarning) {
  struct Case {
    std::string what;
    // Whether the last frame is cut short (its edit lost) rather than
    // followed by bytes that are no frame.
    bool cutLastFrame;
  };
  const Case cases[] = {{"bytes after the last frame", false}, {"the last frame cut short", true}};
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!Server.Running()) {
      ASSERT_NO_FATAL_FAILURE(StartServer(""));
    }
    const TDesignations before = served;
    const std::string last = codes[static_cast<size_t>(10 + round * 3 + 2)];
    ASSERT_NO_FATAL_FAILURE(
        EditThenKill({{codes[static_cast<size_t>(10 + round * 3)], "AVANT LA DECHIRURE"},
                      {codes[static_cast<size_t>(10 + round * 3 + 1)], "AVANT LA DECHIRURE"},
                      {last, "DERNIERE AVANT LA DECHIRURE"}}));
    ++round;

    std::string log = ReadWholeFile(LogFile());
    const TLogFrames frames = FramesOf(log);
    ASSERT_GE(frames.Starts.size(), 4u);
    size_t goodEnd = frames.End;
    if (c.cutLastFrame) {
      goodEnd = frames.Starts.back();
      log.resize(goodEnd + (frames.End - goodEnd) / 2);
      served[last] = before.at(last);
    } else {
      // Over the room's zeros when there are some, else at the file's end.
      const std::string garbage = "\x01\x02garbage";
      log.resize(std::max(log.size(), frames.End + garbage.size()));
      log.replace(frames.End, garbage.size(), garbage);
    }
    WriteWholeFile(LogFile(), log);

    ASSERT_NO_FATAL_FAILURE(StartServer(""));
    ASSERT_TRUE(Exchange("test", std::nullopt).Ok);  // the trace exists by then
    EXPECT_EQ(Occurrences(Server.Stderr(), kTornTail), 1u) << Server.Stderr();
    const std::string where = "./Data/Articles.wal octet " + std::to_string(goodEnd);
    EXPECT_NE(Server.Stderr().find(where), std::string::npos) << where << "\n" << Server.Stderr();
    const std::string trace = ReadWholeFile(Dir / "trace.txt");
    EXPECT_NE(trace.find(where), std::string::npos) << trace;
    EXPECT_EQ(DesignationsServed(), served);

    // One more change after the dropped end, a kill, and a start with no
    // warning that serves it with the others.
    ASSERT_NO_FATAL_FAILURE(EditThenKill({{codes[0], "APRES LA DECHIRURE " + c.what}}));
    ASSERT_NO_FATAL_FAILURE(StartServer(""));
    EXPECT_EQ(Server.Stderr().find(kTornTail), std::string::npos) << Server.Stderr();
    EXPECT_EQ(DesignationsServed(), served);
  }
  ASSERT_NO_FATAL_FAILURE(StopServer());
  ExpectSaved();
  EXPECT_TRUE(HoldsOnlyItsHeader(ReadWholeFile(LogFile())));
}

// A frame damaged in the middle of the log, good frames after it: answered
// changes would be lost, so the start stops, naming the log and the byte
// where the damage is, and leaves both files as they were.
TEST_F(LogRecoveryTest, ADamagedFrameBeforeGoodOnesStopsTheStart) {
  ASSERT_NO_FATAL_FAILURE(EditThenKill({{codes[1], "PREMIER ENREGISTREMENT"},
                                        {codes[2], "DEUXIEME ENREGISTREMENT"},
                                        {codes[3], "TROISIEME ENREGISTREMENT"}}));
  std::string log = ReadWholeFile(LogFile());
  const TLogFrames frames = FramesOf(log);
  ASSERT_GE(frames.Starts.size(), 4u);
  // A byte inside the first change's payload.
  const size_t first = frames.Starts[1];
  log[first + kFrameHeadSize + (frames.Starts[2] - first - kFrameHeadSize) / 2] ^= 0x20;
  WriteWholeFile(LogFile(), log);
  const std::string catalogue = ReadWholeFile(Dir / "Data/Articles.xml");

  MoveToAFreshPort();
  ASSERT_TRUE(Server.Start(Dir.Path()));
  ASSERT_TRUE(Server.WaitForExit(10000)) << "the server started on a damaged log";
  EXPECT_NE(Server.ExitStatus(), 0);
  EXPECT_NE(Server.Stderr().find("./Data/Articles.wal"), std::string::npos) << Server.Stderr();
  EXPECT_NE(Server.Stderr().find("octet " + std::to_string(first)), std::string::npos)
      << first << "\n"
      << Server.Stderr();
  EXPECT_EQ(Server.Stdout().find("Server en ecoute"), std::string::npos);
  EXPECT_EQ(ReadWholeFile(LogFile()), log);
  EXPECT_EQ(ReadWholeFile(Dir / "Data/Articles.xml"), catalogue);
}

}  // namespace
}  // namespace vorelan::e2e
