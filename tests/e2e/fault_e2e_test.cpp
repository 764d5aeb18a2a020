// The real server under faults: killed (SIGKILL) at random moments while
// clients edit articles, and stopped on a disk too full for the catalogue
// file (a file-size limit on the server process, which makes every write
// past it fail as a full disk does). An edit answered "ok" is in the
// write-ahead log by then: a start after the kill replays it, and the
// checkpoint at the next clean stop writes it into the catalogue file.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/server_fixture.h"
#include "tests/support/catalogue_checks.h"
#include "tests/support/catalogue_generator.h"

namespace vorelan::e2e {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testing::TCatalogueGenerator;
using testing::TUdpPeer;

const std::string kSaveError = "TXMLDBManager.Save : impossible d'enregistrer le catalogue";

// The random start of a run: VORELAN_FAULT_SEED replays a failed run.
uint32_t FaultSeed() {
  if (const char* given = std::getenv("VORELAN_FAULT_SEED")) {
    return static_cast<uint32_t>(std::strtoul(given, nullptr, 10));
  }
  return std::random_device{}();
}

// What the edits of a run leave to check, code by code: the designation its
// last answered edit gave, and the one of an edit sent since and never
// answered (the kill came first), which may or may not have been kept.
struct TEdits {
  std::map<std::string, std::string> Answered;
  std::map<std::string, std::string> Pending;
};

class KillDuringEditsTest : public ServerTest {
 protected:
  static constexpr int kArticles = 3000;  // a pharmacy's catalogue, read again at each start

  // Starts the server on what Dir holds, on a fresh port: a start that
  // refuses what the kill left stops the test.
  void StartOnWhatTheKillLeft() {
    ASSERT_NO_FATAL_FAILURE(MoveToAFreshPort());
    ASSERT_TRUE(Server.Start(Dir.Path()));
    ASSERT_TRUE(Server.WaitForStdout("Server en ecoute", 20000))
        << "the server did not start on what the kill left: " << Server.Stderr();
  }

  // The designations the server gives now, as the answered edits of Codes.
  TEdits ServedNow(const std::vector<std::string>& Codes) {
    TEdits edits;
    for (const std::string& code : Codes) {
      edits.Answered[code] = DesignationIn(Request("INFOARTICLE", code));
    }
    return edits;
  }

  // Every answered edit is served; a pending one may be instead, and is
  // then what later rounds expect.
  void ExpectAnsweredEdits(TEdits& Edits) {
    for (auto& [code, designation] : Edits.Answered) {
      const std::string now = DesignationIn(Request("INFOARTICLE", code));
      const auto pending = Edits.Pending.find(code);
      if (pending != Edits.Pending.end() && now == pending->second) {
        designation = now;
        continue;
      }
      EXPECT_EQ(now, designation) << "the answered edit of " << code << " was lost";
    }
    Edits.Pending.clear();
  }

  // After a clean stop: the catalogue file holds every answered edit.
  void ExpectAnsweredEditsSaved(const TEdits& Edits) {
    const std::string saved = ReadWholeFile(Dir / "Data/Articles.xml");
    for (const auto& [code, designation] : Edits.Answered) {
      EXPECT_NE(
          ArticleIn(saved, code).find("<designation>" + XmlText(designation) + "</designation>"),
          std::string::npos)
          << code << " " << designation;
    }
  }
};

// One client, one edit at a time, and the kill somewhere while one more is
// handled and made durable.
TEST_F(KillDuringEditsTest, NoAnsweredEditIsLostWhenTheServerIsKilled) {
  constexpr int kRounds = 24;
  const uint32_t seed = FaultSeed();
  SCOPED_TRACE("VORELAN_FAULT_SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  const TCatalogueGenerator generator;
  const std::vector<std::string> all = generator.Codes(kArticles);
  const std::vector<std::string> codes(all.begin(), all.begin() + 8);
  WriteServerData(Dir.Path(), 0, generator.Text(kArticles));  // each start picks its port
  TUdpPeer unanswered;
  ASSERT_TRUE(unanswered.Bound());

  TEdits edits;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_NO_FATAL_FAILURE(StartOnWhatTheKillLeft());
    if (round == 0) {
      edits = ServedNow(codes);
    } else {
      ExpectAnsweredEdits(edits);
    }

    const int count = std::uniform_int_distribution<int>(1, 6)(random);
    const Clock::time_point start = Clock::now();
    for (int e = 0; e < count; ++e) {
      const std::string& code = codes[random() % codes.size()];
      const std::string designation =
          "EDIT " + std::to_string(round) + " " + std::to_string(e) + " APRES ARRET";
      ASSERT_EQ(Request("UPDATEARTICLE", UpdateMessage(code, designation)), "ok");
      edits.Answered[code] = designation;
    }
    const auto perEdit =
        std::chrono::duration_cast<std::chrono::microseconds>((Clock::now() - start) / count);

    // One more edit, and the kill somewhere while it is handled and synced.
    const std::string code = codes[random() % codes.size()];
    const std::string designation = "EDIT " + std::to_string(round) + " SANS REPONSE";
    ASSERT_TRUE(unanswered.SendTo(Port, "UPDATEARTICLE;" + UpdateMessage(code, designation)));
    std::this_thread::sleep_for(std::chrono::microseconds(
        std::uniform_int_distribution<long long>(0, 2 * perEdit.count())(random)));
    Server.Kill();
    // A reply that came before the kill answered the edit.
    std::string reply;
    if (unanswered.Receive(reply, 0)) {
      EXPECT_EQ(reply, "UPDATEARTICLE;ok");
      edits.Answered[code] = designation;
    } else {
      edits.Pending[code] = designation;
    }
  }

  ASSERT_NO_FATAL_FAILURE(StartOnWhatTheKillLeft());
  ExpectAnsweredEdits(edits);
  ASSERT_NO_FATAL_FAILURE(StopServer());
  ExpectAnsweredEditsSaved(edits);
}

// Several clients at once, as the tills of a pharmacy, each with its own
// articles and one edit waiting for its reply at a time: the log syncs the
// edits of a burst together, and the kill comes after a random number of
// replies, with several edits on their way.
TEST_F(KillDuringEditsTest, NoAnsweredEditOfSeveralClientsIsLostWhenTheServerIsKilled) {
  constexpr int kRounds = 8;
  constexpr size_t kClients = 4;
  constexpr size_t kCodesPerClient = 3;
  const uint32_t seed = FaultSeed();
  SCOPED_TRACE("VORELAN_FAULT_SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  const TCatalogueGenerator generator;
  const std::vector<std::string> all = generator.Codes(kArticles);
  const std::vector<std::string> codes(all.begin(), all.begin() + kClients * kCodesPerClient);
  WriteServerData(Dir.Path(), 0, generator.Text(kArticles));

  // The edit each client waits for: its code and designation.
  struct TWaiting {
    std::string Code, Designation;
  };
  TEdits edits;
  int serial = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_NO_FATAL_FAILURE(StartOnWhatTheKillLeft());
    if (round == 0) {
      edits = ServedNow(codes);
    } else {
      ExpectAnsweredEdits(edits);
    }

    std::vector<std::unique_ptr<TUdpPeer>> clients;
    std::vector<TWaiting> waiting(kClients);
    const auto send = [&](size_t c) {
      waiting[c] = {codes[c * kCodesPerClient + random() % kCodesPerClient],
                    "RAFALE " + std::to_string(c) + " " + std::to_string(++serial)};
      return clients[c]->SendTo(
          Port, "UPDATEARTICLE;" + UpdateMessage(waiting[c].Code, waiting[c].Designation));
    };
    const auto answered = [&](size_t c, const std::string& Reply) {
      EXPECT_EQ(Reply, "UPDATEARTICLE;ok") << waiting[c].Code;
      if (Reply == "UPDATEARTICLE;ok") edits.Answered[waiting[c].Code] = waiting[c].Designation;
      waiting[c] = {};
    };
    for (size_t c = 0; c < kClients; ++c) {
      clients.push_back(std::make_unique<TUdpPeer>());
      ASSERT_TRUE(clients[c]->Bound());
      ASSERT_TRUE(send(c));
    }
    const int killAfter = std::uniform_int_distribution<int>(0, 30)(random);
    const long long killDelayUs = std::uniform_int_distribution<long long>(0, 500)(random);
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
    std::string reply;
    for (int replies = 0; replies < killAfter;) {
      ASSERT_LT(Clock::now(), deadline) << replies << " replies of " << killAfter;
      for (size_t c = 0; c < kClients; ++c) {
        if (!clients[c]->Receive(reply, 1)) continue;
        answered(c, reply);
        ++replies;
        ASSERT_TRUE(send(c));
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(killDelayUs));
    Server.Kill();
    // Replies that came before the kill answered their edits; the others
    // are pending.
    for (size_t c = 0; c < kClients; ++c) {
      if (clients[c]->Receive(reply, 0)) answered(c, reply);
      if (!waiting[c].Code.empty()) edits.Pending[waiting[c].Code] = waiting[c].Designation;
    }
  }

  ASSERT_NO_FATAL_FAILURE(StartOnWhatTheKillLeft());
  ExpectAnsweredEdits(edits);
  ASSERT_NO_FATAL_FAILURE(StopServer());
  ExpectAnsweredEditsSaved(edits);
}

// Statistics for every article at once, in one request: each such change
// touches the whole catalogue, so that two of them fill the log past its
// bound and a checkpoint runs while the server does. The kill comes at a
// random moment after, with one more request on its way: while the
// checkpoint walks the catalogue, writes the file, puts it in place or
// starts the log again, or after it ended. A start then serves each request
// whole or not at all, and every answered one.
TEST_F(KillDuringEditsTest, NoAnsweredChangeIsLostWhenTheKillMeetsACheckpoint) {
  constexpr int kRounds = 6;
  const uint32_t seed = FaultSeed();
  SCOPED_TRACE("VORELAN_FAULT_SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  const TCatalogueGenerator generator;
  const std::vector<std::string> codes = generator.Codes(kArticles);
  const fs::path catalogue = Dir / "Data/Articles.xml";
  WriteServerData(Dir.Path(), 0, generator.Text(kArticles));
  // The request that gives every article Sales as its sales of the year,
  // and the STATSARTICLES reply that shows it.
  const auto update = [&](int Sales) {
    std::string message;
    for (const std::string& code : codes) message += code + ";1;" + std::to_string(Sales) + ";1;1;";
    message.pop_back();
    return message;
  };
  const auto served = [&](int Sales) {
    std::string reply;
    for (const std::string& code : codes) reply += code + ";" + std::to_string(Sales) + ";";
    reply.pop_back();
    return reply;
  };

  // The sales of the last answered request, and of one sent since without
  // a reply; 0 for the catalogue's own statistics, or for none.
  int answered = 0, pending = 0;
  std::string initial;
  const auto expect = [&](const std::string& Served) {
    if (pending != 0 && Served == served(pending)) answered = pending;
    pending = 0;
    return Served == (answered == 0 ? initial : served(answered));
  };
  int sales = 0;
  bool replacedWhileRunning = false;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_NO_FATAL_FAILURE(StartOnWhatTheKillLeft());
    const std::string now = Request("STATSARTICLES");
    if (round == 0) initial = now;
    ASSERT_TRUE(expect(now)) << "the answered change " << answered
                             << " was lost, or a change was kept in part: " << now.substr(0, 200);
    const std::string fileAtStart = ReadWholeFile(catalogue);

    // Two fill the log past its bound: the checkpoint begins.
    const int count = std::uniform_int_distribution<int>(2, 4)(random);
    for (int k = 0; k < count; ++k) {
      ASSERT_EQ(Request("UPDATESTATSARTICLES", update(++sales)), "ok");
      answered = sales;
    }
    // One more, and the kill somewhere while it and the checkpoint go on.
    // Its reply is awaited a little longer than the kill may wait: one that
    // does not come by then leaves the change pending.
    client::TRequestResult last;
    std::thread sender([&, message = update(++sales)] {
      last = Exchange("UPDATESTATSARTICLES", message, "", "127.0.0.1", 500);
    });
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::uniform_int_distribution<long long>(0, 40000)(random)));
    Server.Kill();
    sender.join();
    if (last.Ok) {
      EXPECT_EQ(last.Reply, "ok");
    }
    (last.Ok && last.Reply == "ok" ? answered : pending) = sales;
    replacedWhileRunning = replacedWhileRunning || ReadWholeFile(catalogue) != fileAtStart;
  }
  EXPECT_TRUE(replacedWhileRunning) << "no checkpoint ran while the server did";

  ASSERT_NO_FATAL_FAILURE(StartOnWhatTheKillLeft());
  const std::string now = Request("STATSARTICLES");
  EXPECT_TRUE(expect(now)) << "the answered change " << answered << " was lost";
  ASSERT_NO_FATAL_FAILURE(StopServer());
  EXPECT_EQ(Occurrences(ReadWholeFile(catalogue),
                        "<depuis_un_an>" + std::to_string(answered) + "</depuis_un_an>"),
            codes.size());
}

// Every change answered "ok" is durable when the reply leaves: killed right
// after it, the server comes back with the change, whatever the command
// (the deletions and the scans included); a clean stop then writes it into
// the catalogue file, and leaves the log with no change in it.
TEST_F(ServerTest, AnAnsweredChangeSurvivesAKillRightAfterItsReply) {
  const TCatalogueGenerator generator;
  const std::vector<std::string> codes = generator.Codes(200);
  const std::string today = LocalToday("%d/%m/%Y");
  struct Case {
    std::string keyword, code;
    // Whether the saved article must still be there, and a text it must hold.
    bool kept;
    std::string holds;
    // A request whose reply shows the change, and a text that reply holds.
    std::string query, queryMessage, served;
  };
  const Case cases[] = {
      {"DELETEARTICLE", codes[10], false, "", "INFOARTICLE", codes[10], ";;;;;;"},
      {"ARTICLESCANSTOCK", codes[20], true, "<en_stock>oui</en_stock>", "GRILLESTOCK", "",
       codes[20]},
      {"REAFFECTATIONSTOCK", codes[30], true, "<reaffecte_le>" + today + "</reaffecte_le>", "", "",
       ""},
  };
  const std::string catalogue = generator.Text(200);
  WriteServerData(Dir.Path(), 0, catalogue);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyword);
    if (c.kept) {
      ASSERT_EQ(ArticleIn(catalogue, c.code).find(c.holds), std::string::npos)
          << "the catalogue holds the change already";
    }
    ASSERT_NO_FATAL_FAILURE(StartServer(""));
    ASSERT_EQ(Request(c.keyword, c.code), "ok");
    Server.Kill();

    ASSERT_NO_FATAL_FAILURE(StartServer(""));
    if (!c.query.empty()) {
      EXPECT_NE(Request(c.query, c.queryMessage).find(c.served), std::string::npos);
    }
    ASSERT_NO_FATAL_FAILURE(StopServer());
    const std::string article = ArticleIn(ReadWholeFile(Dir / "Data/Articles.xml"), c.code);
    EXPECT_EQ(!article.empty(), c.kept) << article;
    EXPECT_NE(article.find(c.holds), std::string::npos) << article;
    EXPECT_TRUE(HoldsOnlyItsHeader(ReadWholeFile(Dir / "Data/Articles.wal")));
  }
}

// A burst of edits from one client, sent without waiting for the replies:
// every one is answered "ok", and by then every one is durable: killed, the
// server comes back with them all, and a clean stop writes them all.
TEST_F(ServerTest, ABurstOfEditsIsAllAnsweredOkAndAllKept) {
  constexpr int kEdits = 60;
  const TCatalogueGenerator generator;
  const std::vector<std::string> codes = generator.Codes(500);
  StartServer(generator.Text(500));
  TUdpPeer client;
  ASSERT_TRUE(client.Bound());
  const auto designation = [](int i) { return "RAFALE " + std::to_string(i); };
  for (int i = 0; i < kEdits; ++i) {
    ASSERT_TRUE(client.SendTo(
        Port, "UPDATEARTICLE;" + UpdateMessage(codes[static_cast<size_t>(i)], designation(i))));
  }
  int ok = 0;
  std::string reply;
  for (int i = 0; i < kEdits && client.Receive(reply, kReplyTimeoutMs); ++i) {
    EXPECT_EQ(reply, "UPDATEARTICLE;ok");
    ok += reply == "UPDATEARTICLE;ok" ? 1 : 0;
  }
  EXPECT_EQ(ok, kEdits);
  Server.Kill();

  ASSERT_NO_FATAL_FAILURE(StartServer(""));
  for (int i = 0; i < kEdits; ++i) {
    EXPECT_EQ(DesignationIn(Request("INFOARTICLE", codes[static_cast<size_t>(i)])), designation(i));
  }
  ASSERT_NO_FATAL_FAILURE(StopServer());
  const std::string saved = ReadWholeFile(Dir / "Data/Articles.xml");
  for (int i = 0; i < kEdits; ++i) {
    EXPECT_NE(ArticleIn(saved, codes[static_cast<size_t>(i)])
                  .find("<designation>" + designation(i) + "</designation>"),
              std::string::npos)
        << i;
  }
}

class FullDiskTest : public ServerTest {
 protected:
  static constexpr int kArticles = 20;
  // Room for the catalogue and a few more articles, not for kAdded more
  // (some 650 bytes each); the log's frames of those, and of their
  // deletions, still fit.
  static constexpr long long kRoom = 2500;
  static constexpr int kAdded = 6;

  void SetUp() override {
    codes = generator.Codes(kArticles + kAdded);
    catalogue = generator.Text(kArticles);
    Server.SetFileSizeLimit(static_cast<long long>(catalogue.size()) + kRoom);
    ASSERT_NO_FATAL_FAILURE(StartServer(catalogue));
  }

  size_t SaveErrors() {
    Server.WaitForStderr("\n", 50);  // takes in what the server wrote so far
    return Occurrences(Server.Stderr(), kSaveError);
  }

  static std::string AddedDesignation(size_t I) {
    return "ARTICLE AJOUTE SUR UN DISQUE PLEIN " + std::to_string(I);
  }

  // Adds kAdded new articles, each answered "ok": the log takes them, and no
  // checkpoint runs before the stop, so none fails.
  void AddArticlesTheFileHasNoRoomFor() {
    for (size_t i = kArticles; i < codes.size(); ++i) {
      ASSERT_EQ(Request("UPDATEARTICLE", UpdateMessage(codes[i], AddedDesignation(i))), "ok") << i;
    }
    EXPECT_EQ(SaveErrors(), 0u) << Server.Stderr();
  }

  fs::path Catalogue() const { return Dir / "Data/Articles.xml"; }
  fs::path Log() const { return Dir / "Data/Articles.wal"; }

  TCatalogueGenerator generator;
  std::vector<std::string> codes;
  std::string catalogue;
};

TEST_F(FullDiskTest, AFailedCheckpointKeepsTheOldFileAndTheNextOneWithRoomSucceeds) {
  ASSERT_NO_FATAL_FAILURE(AddArticlesTheFileHasNoRoomFor());

  // The stop's checkpoint fails, its error naming the catalogue: the old
  // file is whole, with nothing left beside it but the log, the day's
  // backups and the journal's folder (no temporary file of the attempt).
  ASSERT_TRUE(Server.Terminate(10000));
  EXPECT_EQ(Server.ExitStatus(), 1) << Server.Stderr();
  EXPECT_NE(Server.Stderr().find(kSaveError + " : ./Data/Articles.xml"), std::string::npos)
      << Server.Stderr();
  EXPECT_EQ(ReadWholeFile(Catalogue()), catalogue);
  const std::set<std::string> expected = {"Articles.wal", "Articles.xml", "Backups", "Changes",
                                          "Parametres.ini"};
  for (const fs::directory_entry& e : fs::directory_iterator(Dir / "Data")) {
    EXPECT_EQ(expected.count(e.path().filename().string()), 1u) << e.path();
  }

  // Started again on the same full disk: the log gives the added articles
  // back.
  ASSERT_NO_FATAL_FAILURE(StartServer(""));
  EXPECT_EQ(Request("test", ""), "ok");
  for (size_t i = kArticles; i < codes.size(); ++i) {
    EXPECT_EQ(DesignationIn(Request("INFOARTICLE", codes[i])), AddedDesignation(i));
  }

  // Room again: the added articles go, and the stop's checkpoint writes the
  // file, with an edit made since, and empties the log.
  for (size_t i = kArticles; i < codes.size(); ++i) {
    EXPECT_EQ(Request("DELETEARTICLE", codes[i]), "ok");
  }
  EXPECT_EQ(Request("UPDATEARTICLE", UpdateMessage(codes[0], "RENOMME APRES DISQUE PLEIN")), "ok");
  ASSERT_NO_FATAL_FAILURE(StopServer());
  EXPECT_EQ(SaveErrors(), 0u) << Server.Stderr();
  const std::string saved = ReadWholeFile(Catalogue());
  EXPECT_NE(
      ArticleIn(saved, codes[0]).find("<designation>RENOMME APRES DISQUE PLEIN</designation>"),
      std::string::npos);
  for (size_t i = kArticles; i < codes.size(); ++i) {
    EXPECT_EQ(saved.find(codes[i]), std::string::npos) << codes[i];
  }
  EXPECT_TRUE(HoldsOnlyItsHeader(ReadWholeFile(Log())));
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

// The exit, stderr and the trace say what the stop could not do, and where
// the changes are; with room again, the next start replays them and its stop
// writes them.
TEST_F(FullDiskTest, AFinalCheckpointThatFailsEndsWithStatusOneAndKeepsTheChangesInTheLog) {
  ASSERT_NO_FATAL_FAILURE(AddArticlesTheFileHasNoRoomFor());

  ASSERT_TRUE(Server.Terminate(10000));
  EXPECT_EQ(Server.ExitStatus(), 1)
      << "the catalogue could not be written, yet the exit does not say so";
  EXPECT_EQ(Occurrences(Server.Stderr(), kSaveError), 1u) << Server.Stderr();
  EXPECT_NE(Server.Stderr().find("the catalogue ./Data/Articles.xml was not written at exit ("),
            std::string::npos)
      << Server.Stderr();
  EXPECT_NE(Server.Stderr().find(
                "): its changes are kept in ./Data/Articles.wal and replayed at the next start"),
            std::string::npos)
      << Server.Stderr();
  // What the final checkpoint did decides what is said: not the line of a
  // clean stop.
  EXPECT_EQ(Server.Stderr().find("is saved and holds"), std::string::npos) << Server.Stderr();
  const std::string trace = ReadWholeFile(Dir / "trace.txt");
  EXPECT_NE(trace.find("n'a pas été enregistré à l'arrêt"), std::string::npos) << trace;
  EXPECT_EQ(ReadWholeFile(Catalogue()), catalogue);
  // The header, and one frame for each added article.
  EXPECT_EQ(FramesOf(ReadWholeFile(Log())).Starts.size(), 1u + kAdded);

  // With room again, the next start replays the added articles and its stop
  // writes them.
  Server.SetFileSizeLimit(-1);
  ASSERT_NO_FATAL_FAILURE(StartServer(""));
  for (size_t i = kArticles; i < codes.size(); ++i) {
    EXPECT_EQ(DesignationIn(Request("INFOARTICLE", codes[i])), AddedDesignation(i));
  }
  ASSERT_NO_FATAL_FAILURE(StopServer());
  const std::string saved = ReadWholeFile(Catalogue());
  for (size_t i = kArticles; i < codes.size(); ++i) {
    EXPECT_NE(ArticleIn(saved, codes[i]).find("<designation>" + AddedDesignation(i)),
              std::string::npos)
        << codes[i];
  }
  EXPECT_NE(Server.Stderr().find("vorelan-server: stopped; the catalogue ./Data/Articles.xml is "
                                 "saved and holds " +
                                 std::to_string(kArticles + kAdded) + " articles\n"),
            std::string::npos)
      << Server.Stderr();
}

}  // namespace
}  // namespace vorelan::e2e
