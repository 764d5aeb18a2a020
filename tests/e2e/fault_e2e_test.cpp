// The real server under faults: killed (SIGKILL) at random moments while a
// client edits articles, and saving to a disk that fills up (a file-size
// limit on the server process, which makes every write past it fail as a
// full disk does).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/server_fixture.h"
#include "tests/support/catalogue_generator.h"

namespace vorelan::e2e {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testing::TCatalogueGenerator;
using testing::TUdpPeer;

const std::string kSaveError = "TXMLDBManager.Save : impossible d'enregistrer le catalogue";

// An article update as the tills send it: code, designation, purchase and
// sale prices, coefficient, weight and the last field, empty. It saves at once.
std::string UpdateMessage(const std::string& Code, const std::string& Designation) {
  return Code + ";" + Designation + ";1.5;3;2;;";
}

// The designation field of an INFOARTICLE reply.
std::string DesignationIn(const std::string& Info) {
  const size_t first = Info.find(';');
  if (first == std::string::npos) return "";
  const size_t second = Info.find(';', first + 1);
  return Info.substr(first + 1, second == std::string::npos ? second : second - first - 1);
}

size_t Occurrences(const std::string& Text, const std::string& What) {
  size_t count = 0;
  for (size_t at = Text.find(What); at != std::string::npos; at = Text.find(What, at + 1)) ++count;
  return count;
}

// The random start of a run: VORELAN_FAULT_SEED replays a failed run.
uint32_t FaultSeed() {
  if (const char* given = std::getenv("VORELAN_FAULT_SEED")) {
    return static_cast<uint32_t>(std::strtoul(given, nullptr, 10));
  }
  return std::random_device{}();
}

class KillDuringEditsTest : public ServerTest {
 protected:
  static constexpr int kArticles = 3000;  // a catalogue whose save takes a moment
  static constexpr int kRounds = 24;

  // Starts a server on what Dir holds; a catalogue that does not read back
  // stops it at start-up, and the test.
  void Restart(std::unique_ptr<TServerProcess>& AServer) {
    ASSERT_NO_FATAL_FAILURE(MoveToAFreshPort());
    AServer = std::make_unique<TServerProcess>();
    ASSERT_TRUE(AServer->Start(Dir.Path()));
    ASSERT_TRUE(AServer->WaitForStdout("Server en ecoute", 20000))
        << "the server did not start on what the kill left: " << AServer->Stderr();
  }

  // Every answered edit reads back; an edit sent but not answered may or may
  // not be there. What reads back becomes what later rounds expect.
  void ExpectAnsweredEdits(std::map<std::string, std::string>& Answered,
                           const std::string& PendingCode, const std::string& PendingDesignation) {
    for (auto& [code, designation] : Answered) {
      const std::string now = DesignationIn(Request("INFOARTICLE", code));
      if (code == PendingCode && now == PendingDesignation) {
        designation = now;
        continue;
      }
      EXPECT_EQ(now, designation) << "the answered edit of " << code << " was lost";
    }
  }
};

TEST_F(KillDuringEditsTest, NoAnsweredEditIsLostWhenTheServerIsKilled) {
  const uint32_t seed = FaultSeed();
  SCOPED_TRACE("VORELAN_FAULT_SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  const TCatalogueGenerator generator;
  const std::vector<std::string> all = generator.Codes(kArticles);
  const std::vector<std::string> codes(all.begin(), all.begin() + 8);
  WriteServerData(Dir.Path(), 0, generator.Text(kArticles));  // each start picks its port
  TUdpPeer unanswered;
  ASSERT_TRUE(unanswered.Bound());

  std::map<std::string, std::string> answered;  // code -> its last answered designation
  std::string pendingCode, pendingDesignation;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::unique_ptr<TServerProcess> server;
    ASSERT_NO_FATAL_FAILURE(Restart(server));
    ExpectAnsweredEdits(answered, pendingCode, pendingDesignation);

    const int edits = std::uniform_int_distribution<int>(1, 6)(random);
    const Clock::time_point start = Clock::now();
    for (int e = 0; e < edits; ++e) {
      const std::string& code = codes[random() % codes.size()];
      const std::string designation =
          "EDIT " + std::to_string(round) + " " + std::to_string(e) + " APRES ARRET";
      ASSERT_EQ(Request("UPDATEARTICLE", UpdateMessage(code, designation)), "ok");
      answered[code] = designation;
    }
    const auto perEdit =
        std::chrono::duration_cast<std::chrono::microseconds>((Clock::now() - start) / edits);

    // One more edit, and the kill somewhere while it is handled and saved.
    pendingCode = codes[random() % codes.size()];
    pendingDesignation = "EDIT " + std::to_string(round) + " SANS REPONSE";
    ASSERT_TRUE(
        unanswered.SendTo(Port, "UPDATEARTICLE;" + UpdateMessage(pendingCode, pendingDesignation)));
    std::this_thread::sleep_for(std::chrono::microseconds(
        std::uniform_int_distribution<long long>(0, 2 * perEdit.count())(random)));
    server->Kill();
  }

  std::unique_ptr<TServerProcess> last;
  ASSERT_NO_FATAL_FAILURE(Restart(last));
  ExpectAnsweredEdits(answered, pendingCode, pendingDesignation);
  EXPECT_TRUE(last->Terminate());
  EXPECT_EQ(last->ExitStatus(), 0);
}

// The saved form of one article, from its start tag to its end tag; "" when
// the file holds none with that code.
std::string ArticleIn(const std::string& Catalogue, const std::string& Code) {
  const size_t start = Catalogue.find("<article code=\"" + Code + "\">");
  if (start == std::string::npos) return "";
  const size_t end = Catalogue.find("</article>", start);
  return Catalogue.substr(start, end == std::string::npos ? end : end - start);
}

// Every change answered "ok" is in the file when the reply leaves: killed
// right after it, the server comes back with the change, whatever the
// command (the deletions and the scans included).
TEST_F(ServerTest, AnAnsweredChangeSurvivesAKillRightAfterItsReply) {
  const TCatalogueGenerator generator;
  const std::vector<std::string> codes = generator.Codes(200);
  struct Case {
    std::string keyword, code;
    // Whether the saved article must still be there, and a text it must hold.
    bool kept;
    std::string holds;
  };
  const Case cases[] = {
      {"DELETEARTICLE", codes[10], false, ""},
      {"ARTICLESCANSTOCK", codes[20], true, "<en_stock>oui</en_stock>"},
      {"REAFFECTATIONSTOCK", codes[30], true, "<reaffecte_le>"},
  };
  WriteServerData(Dir.Path(), 0, generator.Text(200));  // each start picks its port
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyword);
    ASSERT_NO_FATAL_FAILURE(MoveToAFreshPort());
    TServerProcess server;
    ASSERT_TRUE(server.Start(Dir.Path()));
    ASSERT_TRUE(server.WaitForStdout("Server en ecoute", 10000)) << server.Stderr();
    ASSERT_EQ(Request(c.keyword, c.code), "ok");
    server.Kill();
    const std::string article = ArticleIn(ReadWholeFile(Dir / "Data/Articles.xml"), c.code);
    EXPECT_EQ(!article.empty(), c.kept) << article;
    EXPECT_NE(article.find(c.holds), std::string::npos) << article;
  }
}

// A burst of edits from one client, sent without waiting for the replies:
// every one is answered "ok", and by then every one is in the file.
TEST_F(ServerTest, ABurstOfEditsIsAllAnsweredOkAndAllSaved) {
  constexpr int kEdits = 60;
  const TCatalogueGenerator generator;
  const std::vector<std::string> codes = generator.Codes(500);
  StartServer(generator.Text(500));
  TUdpPeer client;
  ASSERT_TRUE(client.Bound());
  for (int i = 0; i < kEdits; ++i) {
    ASSERT_TRUE(client.SendTo(
        Port, "UPDATEARTICLE;" +
                  UpdateMessage(codes[static_cast<size_t>(i)], "RAFALE " + std::to_string(i))));
  }
  int ok = 0;
  std::string reply;
  for (int i = 0; i < kEdits && client.Receive(reply, kReplyTimeoutMs); ++i) {
    EXPECT_EQ(reply, "UPDATEARTICLE;ok");
    ok += reply == "UPDATEARTICLE;ok" ? 1 : 0;
  }
  EXPECT_EQ(ok, kEdits);
  Server.Kill();
  const std::string saved = ReadWholeFile(Dir / "Data/Articles.xml");
  for (int i = 0; i < kEdits; ++i) {
    EXPECT_NE(ArticleIn(saved, codes[static_cast<size_t>(i)])
                  .find("<designation>RAFALE " + std::to_string(i) + "</designation>"),
              std::string::npos)
        << i;
  }
}

class FullDiskTest : public ServerTest {
 protected:
  static constexpr int kArticles = 20;
  // Room for the catalogue and a few more articles, not for many more.
  static constexpr long long kRoom = 2500;

  void SetUp() override {
    codes = generator.Codes(kArticles + 100);
    Port = FreeUdpPort();
    ASSERT_NE(Port, 0);
    const std::string catalogue = generator.Text(kArticles);
    WriteServerData(Dir.Path(), Port, catalogue);
    Server.SetFileSizeLimit(static_cast<long long>(catalogue.size()) + kRoom);
    ASSERT_TRUE(Server.Start(Dir.Path()));
    ASSERT_TRUE(Server.WaitForStdout("Server en ecoute", 10000)) << Server.Stderr();
  }

  size_t SaveErrors() {
    Server.WaitForStderr("\n", 50);  // takes in what the server wrote so far
    return Occurrences(Server.Stderr(), kSaveError);
  }

  // Adds new articles, each saved at once and answered "ok", until a save
  // fails: that one is answered "", the failure reported. Added gets their
  // codes; LastGood the file as the last save that worked left it.
  void AddArticlesUntilASaveFails(std::vector<std::string>& Added, std::string& LastGood) {
    const size_t errorsBefore = SaveErrors();
    for (size_t i = kArticles; i < codes.size(); ++i) {
      LastGood = ReadWholeFile(Catalogue());
      const std::string reply =
          Request("UPDATEARTICLE", UpdateMessage(codes[i], "ARTICLE AJOUTE " + std::to_string(i)));
      Added.push_back(codes[i]);
      if (reply.empty()) {
        ASSERT_GT(SaveErrors(), errorsBefore) << "answered \"\" without a failed save";
        return;
      }
      ASSERT_EQ(reply, "ok");
      ASSERT_EQ(SaveErrors(), errorsBefore) << "a save failed, yet the update was answered ok";
    }
    FAIL() << "no save failed after " << Added.size() << " articles";
  }

  fs::path Catalogue() const { return Dir / "Data/Articles.xml"; }

  TCatalogueGenerator generator;
  std::vector<std::string> codes;
};

TEST_F(FullDiskTest, AFailedSaveKeepsTheOldFileAndTheNextSaveWithRoomSucceeds) {
  std::vector<std::string> added;
  std::string lastGood;
  ASSERT_NO_FATAL_FAILURE(AddArticlesUntilASaveFails(added, lastGood));
  ASSERT_GE(added.size(), 2u) << "the first save after start-up failed: no room was left";

  // The update that could not be saved was answered "". The error names the
  // catalogue; the old file is whole, with nothing left beside it but the
  // day's backups; the server goes on answering from memory, the unsaved
  // update included. (The journal's folder holds the day's changes.)
  EXPECT_NE(Server.Stderr().find(kSaveError + " : ./Data/Articles.xml"), std::string::npos)
      << Server.Stderr();
  EXPECT_EQ(ReadWholeFile(Catalogue()), lastGood);
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(Dir / "Data")) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names,
            (std::vector<std::string>{"Articles.xml", "Backups", "Changes", "Parametres.ini"}));
  EXPECT_EQ(Request("test", ""), "ok");
  EXPECT_EQ(DesignationIn(Request("INFOARTICLE", added.back())),
            "ARTICLE AJOUTE " + std::to_string(kArticles + added.size() - 1));

  // Room again: the added articles go (a deletion waits for the next save),
  // and the next edit saves.
  for (const std::string& code : added) EXPECT_EQ(Request("DELETEARTICLE", code), "ok");
  const size_t errors = SaveErrors();
  EXPECT_EQ(Request("UPDATEARTICLE", UpdateMessage(codes[0], "RENOMME APRES DISQUE PLEIN")), "ok");
  EXPECT_EQ(SaveErrors(), errors) << Server.Stderr();
  const std::string saved = ReadWholeFile(Catalogue());
  EXPECT_NE(saved.find("<designation>RENOMME APRES DISQUE PLEIN</designation>"), std::string::npos);
  for (const std::string& code : added) EXPECT_EQ(saved.find(code), std::string::npos) << code;

  EXPECT_TRUE(Server.Terminate());
  EXPECT_EQ(Server.ExitStatus(), 0);
  EXPECT_EQ(ReadWholeFile(Catalogue()), saved);
}

// A disk too full to take even one catalogue: a server that changes nothing
// has nothing to save, writes nothing and stops with status 0.
TEST_F(ServerTest, AStopWithNothingChangedOnAFullDiskEndsWithStatusZero) {
  const TCatalogueGenerator generator;
  const std::string catalogue = generator.Text(40);
  Port = FreeUdpPort();
  ASSERT_NE(Port, 0);
  WriteServerData(Dir.Path(), Port, catalogue);
  Server.SetFileSizeLimit(static_cast<long long>(catalogue.size()) / 2);
  ASSERT_TRUE(Server.Start(Dir.Path()));
  ASSERT_TRUE(Server.WaitForStdout("Server en ecoute", 10000)) << Server.Stderr();
  const std::string code = generator.Codes(40)[3];
  EXPECT_EQ(Request("INFOARTICLE", code).rfind(code + ";", 0), 0u);
  EXPECT_FALSE(Request("GRILLEARTICLES").empty());

  EXPECT_TRUE(Server.Terminate());
  EXPECT_EQ(Server.ExitStatus(), 0) << Server.Stderr();
  EXPECT_EQ(Server.Stderr().find(kSaveError), std::string::npos) << Server.Stderr();
  EXPECT_EQ(ReadWholeFile(Dir / "Data/Articles.xml"), catalogue);
}

TEST_F(FullDiskTest, AFinalSaveThatFailsEndsWithStatusOne) {
  std::vector<std::string> added;
  std::string lastGood;
  ASSERT_NO_FATAL_FAILURE(AddArticlesUntilASaveFails(added, lastGood));
  const size_t errors = SaveErrors();

  EXPECT_TRUE(Server.Terminate());
  EXPECT_EQ(Server.ExitStatus(), 1)
      << "the catalogue could not be saved, yet the exit does not say so";
  EXPECT_GT(Occurrences(Server.Stderr(), kSaveError), errors) << Server.Stderr();
  EXPECT_EQ(ReadWholeFile(Catalogue()), lastGood);
}

}  // namespace
}  // namespace vorelan::e2e
