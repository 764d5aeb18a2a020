// The real server as a service runs it: in a data directory given by -C, telling
// a service manager that listens on NOTIFY_SOCKET when it is ready, alive
// and stopping, and marking its stderr lines with their priority when stderr
// is the journal.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/server_fixture.h"
#include "tests/support/notify_socket.h"
#include "tools/protocol_client.h"

namespace vorelan::e2e {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kCatalogue =
    "<catalogue><articles><article code=\"3400930000001\"><code>3400930000001</code>"
    "<designation>DOLIPRANE 500MG CPR 16</designation></article></articles></catalogue>";

client::TRequestResult Request(uint16_t port, const std::string& keyword,
                               const std::optional<std::string>& message) {
  client::TRequestOptions options;
  options.Port = port;
  options.TimeoutMs = 3000;
  return client::SendRequest(options, keyword, message);
}

// Every line of `text` (without its last newline) starts with `prefix`.
bool EveryLineStartsWith(const std::string& text, const std::string& prefix) {
  if (text.empty()) return false;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(prefix, 0) != 0) return false;
  return true;
}

// --- -C DIR ------------------------------------------------------------------

// The server is started in an empty directory of its own and told to work in
// another: what it reads and writes is in DIR, nothing lands where it started.
class DataDirTest : public ::testing::Test {
 protected:
  bool StartedDirIsEmpty() const { return fs::is_empty(Started.Path()); }

  testing::TTempDir Started;
  testing::TTempDir Data;
};

TEST_F(DataDirTest, TheServerServesAndSavesTheCatalogueOfDir) {
  for (const std::string option : {"-C", "--data-dir", "--data-dir="}) {
    SCOPED_TRACE(option);
    const uint16_t port = FreeUdpPort();
    WriteServerData(Data.Path(), port, kCatalogue);
    std::vector<std::string> args = {option, Data.Path().string(), "--headless"};
    if (option.back() == '=') args = {option + Data.Path().string(), "--headless"};
    TServerProcess server;
    ASSERT_TRUE(server.Start(Started.Path(), args));
    ASSERT_TRUE(server.WaitForStdout("Server en ecoute", 10000)) << server.Stderr();
    const auto reply = Request(port, "INFOARTICLE", "3400930000001");
    ASSERT_TRUE(reply.Ok) << reply.Error;
    EXPECT_NE(reply.Reply.find("DOLIPRANE 500MG CPR 16"), std::string::npos) << reply.Reply;
    // A scan waits for the final save.
    ASSERT_TRUE(Request(port, "ARTICLESCANSTOCK", "3400930000001").Ok);
    ASSERT_TRUE(server.Terminate(5000));
    EXPECT_EQ(server.ExitStatus(), 0) << server.Stderr();
    // The final save rewrote DIR's catalogue in the saved layout.
    const std::string saved = ReadWholeFile(Data.Path() / "Data/Articles.xml");
    EXPECT_EQ(saved.rfind("<?xml", 0), 0u);
    EXPECT_NE(saved.find("<en_stock>oui</en_stock>"), std::string::npos) << saved;
    EXPECT_TRUE(StartedDirIsEmpty());
  }
}

TEST_F(DataDirTest, InitAndMaintenanceWorkInDir) {
  TServerProcess init;
  ASSERT_TRUE(init.Start(Started.Path(), {"-C", Data.Path().string(), "--init"}));
  ASSERT_TRUE(init.WaitForExit(10000));
  EXPECT_EQ(init.ExitStatus(), 0) << init.Stderr();
  EXPECT_TRUE(fs::exists(Data.Path() / "Data/Parametres.ini"));
  EXPECT_TRUE(fs::exists(Data.Path() / "Data/Articles.xml"));

  WriteServerData(Data.Path(), FreeUdpPort(), kCatalogue);
  TServerProcess listing;
  ASSERT_TRUE(
      listing.Start(Started.Path(), {"--maintenance", "listing", "-C", Data.Path().string()}));
  ASSERT_TRUE(listing.WaitForExit(10000));
  EXPECT_EQ(listing.ExitStatus(), 0) << listing.Stderr();
  EXPECT_NE(listing.Stdout().find("3400930000001"), std::string::npos) << listing.Stdout();
  EXPECT_TRUE(StartedDirIsEmpty());
}

TEST_F(DataDirTest, AMissingDirIsRefusedAndNothingIsCreated) {
  const std::string missing = (Data.Path() / "absent").string();
  const std::vector<std::vector<std::string>> commands = {
      {"-C", missing, "--headless"},
      {"--data-dir=" + missing, "--init"},
      {"--data-dir", missing, "--maintenance", "check"},
  };
  for (const auto& args : commands) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    TServerProcess server;
    ASSERT_TRUE(server.Start(Started.Path(), args));
    ASSERT_TRUE(server.WaitForExit(10000));
    EXPECT_EQ(server.ExitStatus(), 1);
    EXPECT_NE(server.Stderr().find("'" + missing + "'"), std::string::npos) << server.Stderr();
    EXPECT_NE(server.Stderr().find("No such file or directory"), std::string::npos);
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_TRUE(StartedDirIsEmpty());
  }
}

TEST_F(DataDirTest, DashCWithoutADirIsAUsageError) {
  TServerProcess server;
  ASSERT_TRUE(server.Start(Started.Path(), {"--headless", "-C"}));
  ASSERT_TRUE(server.WaitForExit(10000));
  EXPECT_EQ(server.ExitStatus(), 2);
  EXPECT_NE(server.Stderr().find("-C needs a directory"), std::string::npos) << server.Stderr();
  EXPECT_TRUE(StartedDirIsEmpty());
}

// --- the notify protocol -----------------------------------------------------

// A service manager's notify socket, named by NOTIFY_SOCKET in the
// environment the server inherits.
class NotifyTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Manager.Bound()); }
  // The next state the server sent, or "" after `timeoutMs`.
  std::string NextState(int timeoutMs) { return Manager.Next(timeoutMs).value_or(""); }

  testing::TTempDir Dir;
  testing::TNotifySocket Manager;
};

TEST_F(NotifyTest, StatusAndReadyOnceListeningWatchdogWhileRunningStoppingOnSigterm) {
  setenv("WATCHDOG_USEC", "200000", 1);  // a ping every 100 ms
  const uint16_t port = FreeUdpPort();
  WriteServerData(Dir.Path(), port, kCatalogue);
  TServerProcess server;
  ASSERT_TRUE(server.Start(Dir.Path()));

  // The status line first, so that `systemctl start`, which returns on
  // READY=1, shows where the server listens.
  ASSERT_EQ(NextState(10000),
            "STATUS=listening on 0.0.0.0:" + std::to_string(port) + " with 1 article")
      << server.Stderr();
  ASSERT_EQ(NextState(1000), "READY=1") << server.Stderr();
  // Ready means bound: the port answers at once.
  EXPECT_TRUE(server.WaitForStdout("Server en ecoute", 1000));
  const auto probe = Request(port, "test", std::nullopt);
  EXPECT_TRUE(probe.Ok) << probe.Error;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(NextState(2000), "WATCHDOG=1");

  kill(server.Pid(), SIGTERM);
  std::string state;
  for (int i = 0; i < 50 && (state = NextState(5000)) == "WATCHDOG=1"; ++i) {
  }
  EXPECT_EQ(state, "STOPPING=1");
  ASSERT_TRUE(server.WaitForExit(10000));
  EXPECT_EQ(server.ExitStatus(), 0) << server.Stderr();
}

TEST_F(NotifyTest, AServerThatCannotStartIsNeverReady) {
  WriteServerData(Dir.Path(), FreeUdpPort(), "");  // no catalogue
  TServerProcess server;
  ASSERT_TRUE(server.Start(Dir.Path()));
  ASSERT_TRUE(server.WaitForExit(10000));
  EXPECT_NE(server.ExitStatus(), 0);
  EXPECT_EQ(NextState(200), "");
}

// --- journal priority prefixes -----------------------------------------------

// Makes Server write stdout and stderr into files of Dir, as systemd connects
// them to the journal, with JOURNAL_STREAM naming the stderr file when
// Journal is true (and absent otherwise).
void ToOutputFiles(TServerProcess& Server, const fs::path& Dir, bool Journal) {
  testing::WriteWholeFile(Dir / "stdout.txt", "");
  testing::WriteWholeFile(Dir / "stderr.txt", "");
  Server.SetOutputFiles(Dir / "stdout.txt", Dir / "stderr.txt");
  struct stat info {};
  stat((Dir / "stderr.txt").c_str(), &info);
  Server.SetEnvironment("JOURNAL_STREAM",
                        Journal ? std::optional<std::string>(std::to_string(info.st_dev) + ":" +
                                                             std::to_string(info.st_ino))
                                : std::nullopt);
}

TEST(JournalPrefixTest, AStartFailureIsAnErrorLineOnlyWhenStderrIsTheJournal) {
  for (const bool journal : {false, true}) {
    SCOPED_TRACE(journal ? "journal" : "no journal");
    testing::TTempDir dir;
    WriteServerData(dir.Path(), FreeUdpPort(), "");  // no catalogue
    TServerProcess server;
    ToOutputFiles(server, dir.Path(), journal);
    ASSERT_TRUE(server.Start(dir.Path()));
    ASSERT_TRUE(server.WaitForExit(10000));
    EXPECT_EQ(server.ExitStatus(), 1);
    const std::string line = "vorelan-server: cannot load the catalogue ./Data/Articles.xml";
    EXPECT_EQ(server.Stderr().rfind(journal ? "<3>" + line : line, 0), 0u) << server.Stderr();
    if (journal) {
      EXPECT_TRUE(EveryLineStartsWith(server.Stderr(), "<3>")) << server.Stderr();
    }
  }
}

TEST(JournalPrefixTest, AnErrorWhileServingIsAnErrorLineOnlyWhenStderrIsTheJournal) {
  for (const bool journal : {false, true}) {
    SCOPED_TRACE(journal ? "journal" : "no journal");
    testing::TTempDir dir;
    const uint16_t port = FreeUdpPort();
    WriteServerData(dir.Path(), port, kCatalogue);
    TServerProcess server;
    ToOutputFiles(server, dir.Path(), journal);
    ASSERT_TRUE(server.Start(dir.Path()));
    ASSERT_TRUE(server.WaitForStdout("Server en ecoute", 10000)) << server.Stderr();
    ASSERT_TRUE(Request(port, "FOO", "x").Ok);
    const std::string line = "ERROR: Vorelan_Server.onReceiveArticles : Id non reconnu : FOO\n";
    ASSERT_TRUE(server.WaitForStderr(line, 3000)) << server.Stderr();
    ASSERT_TRUE(server.Terminate(10000));
    EXPECT_EQ(server.ExitStatus(), 0);
    // The start and the stop are said at the information level, the error
    // at its own.
    const std::string start = "vorelan-server: listening on 0.0.0.0:" + std::to_string(port) + "\n";
    const std::string stop =
        "vorelan-server: stopped; the catalogue ./Data/Articles.xml is saved and holds 1 article\n";
    EXPECT_EQ(server.Stderr(),
              journal ? "<6>" + start + "<3>" + line + "<6>" + stop : start + line + stop);
    // Only stderr is marked: stdout keeps its notice as the clients' scripts read it.
    EXPECT_EQ(server.Stdout(), "Server en ecoute\n");
  }
}

TEST(JournalPrefixTest, JournalStreamOfAnotherFileLeavesTheLinesAlone) {
  // A program that inherited JOURNAL_STREAM but whose stderr goes elsewhere
  // (here the harness's pipe) is not writing to the journal.
  setenv("JOURNAL_STREAM", "1:1", 1);
  testing::TTempDir dir;
  WriteServerData(dir.Path(), FreeUdpPort(), "");
  TServerProcess server;
  ASSERT_TRUE(server.Start(dir.Path()));
  ASSERT_TRUE(server.WaitForExit(10000));
  unsetenv("JOURNAL_STREAM");
  EXPECT_EQ(server.Stderr().rfind("vorelan-server: cannot load the catalogue", 0), 0u)
      << server.Stderr();
}

}  // namespace
}  // namespace vorelan::e2e
