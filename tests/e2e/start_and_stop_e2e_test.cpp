// The real server where it meets the operating system at its start and its
// stop: requests that arrive with the stop, a data folder it cannot write,
// a catalogue that is missing, and a file-size limit on its saves.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/server_fixture.h"
#include "tests/support/catalogue_generator.h"

namespace vorelan::e2e {
namespace {

namespace fs = std::filesystem;
using testing::TCatalogueGenerator;
using testing::TUdpPeer;
using testing::WriteWholeFile;

// The lines of a CR LF text file.
std::vector<std::string> Lines(const std::string& Text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end = Text.find("\r\n"); end != std::string::npos; end = Text.find("\r\n", start)) {
    lines.push_back(Text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

class StartAndStopTest : public ServerTest {};

// Requests held in the socket while the server is stopped (SIGSTOP), then a
// SIGTERM, then the server resumed: the stop and the requests meet in one
// pass of the event loop, in either order. A request handled before the
// close began is saved; one that comes after it is neither handled nor
// answered. Either way an "ok" is in the saved files and the barcode
// history keeps every earlier line.
TEST_F(StartAndStopTest, ARequestThatMeetsTheStopIsSavedOrNotHandledAtAll) {
  const TCatalogueGenerator generator;
  const std::vector<std::string> codes = generator.Codes(40);
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    testing::TTempDir dir;
    Port = FreeUdpPort();
    WriteServerData(dir.Path(), Port, generator.Text(40));
    const std::string history = "3400930000001;OLD1\r\n3400930000002;OLD2\r\n";
    WriteWholeFile(dir / "Data/NewBarCodes.txt", history);
    TServerProcess server;
    ASSERT_TRUE(server.Start(dir.Path()));
    ASSERT_TRUE(server.WaitForStdout("Server en ecoute", 10000)) << server.Stderr();

    TUdpPeer client;
    ASSERT_EQ(kill(server.Pid(), SIGSTOP), 0);
    for (int i = 0; i < 10; ++i) {
      client.SendTo(Port,
                    "ADDBARCODE;" + codes[static_cast<size_t>(i)] + ";NEW" + std::to_string(i));
      client.SendTo(Port, "DELETEARTICLE;" + codes[static_cast<size_t>(20 + i)]);
    }
    ASSERT_EQ(kill(server.Pid(), StopSignal()), 0);
    ASSERT_EQ(kill(server.Pid(), SIGCONT), 0);
    ASSERT_TRUE(server.WaitForExit(10000));
    EXPECT_EQ(server.ExitStatus(), 0) << server.Stderr();

    const std::string saved = ReadWholeFile(dir / "Data/Articles.xml");
    const std::vector<std::string> lines = Lines(ReadWholeFile(dir / "Data/NewBarCodes.txt"));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "3400930000001;OLD1");
    EXPECT_EQ(lines[1], "3400930000002;OLD2");
    std::string reply;
    while (client.Receive(reply, 200)) {
      if (reply == "DELETEARTICLE;ok") continue;  // which one is not said; checked below
      ASSERT_EQ(reply, "ADDBARCODE;ok");
    }
    // Every barcode in the history is in the catalogue too, and the other
    // way round: what was handled was saved whole.
    for (int i = 0; i < 10; ++i) {
      const std::string line = codes[static_cast<size_t>(i)] + ";NEW" + std::to_string(i);
      const bool inHistory = std::find(lines.begin(), lines.end(), line) != lines.end();
      const bool inCatalogue = saved.find(">NEW" + std::to_string(i) + "<") != std::string::npos ||
                               saved.find("-NEW" + std::to_string(i) + "<") != std::string::npos;
      EXPECT_EQ(inHistory, inCatalogue) << line;
    }
  }
}

TEST_F(StartAndStopTest, AMissingCatalogueSuggestsInit) {
  WriteServerData(Dir.Path(), FreeUdpPort(), "");
  ASSERT_TRUE(Server.Start(Dir.Path()));
  ASSERT_TRUE(Server.WaitForExit(10000));
  EXPECT_EQ(Server.ExitStatus(), 1);
  EXPECT_NE(Server.Stderr().find("./Data/Articles.xml"), std::string::npos) << Server.Stderr();
  EXPECT_NE(Server.Stderr().find("--init"), std::string::npos) << Server.Stderr();
}

// A server that cannot create files in Data/ would answer edits it cannot
// save: it does not start, and says which folder and what to do. As root
// the server runs as nobody, for whom the folder is read-only, from a copy
// in the test's folder (the build folder may be closed to others).
TEST_F(StartAndStopTest, ADataFolderTheServerCannotWriteStopsTheStart) {
  StartServer(testing::CatalogueText({testing::ArticleText("3400930000001", "")}));
  ASSERT_TRUE(Server.Terminate());
  fs::permissions(Dir / "Data",
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  fs::permissions(Dir.Path(), fs::perms::all, fs::perm_options::add);
  const bool root = geteuid() == 0;
  TServerProcess server;
  if (root) {
    fs::copy_file(ServerPath(), Dir / "vorelan-server");
    fs::permissions(Dir / "vorelan-server", fs::perms::all, fs::perm_options::add);
    server.SetProgram((Dir / "vorelan-server").string());
    server.SetUser(65534);
  }
  ASSERT_TRUE(server.Start(Dir.Path()));
  ASSERT_TRUE(server.WaitForExit(10000));
  EXPECT_EQ(server.ExitStatus(), 1) << server.Stdout();
  EXPECT_NE(server.Stderr().find((Dir / "Data").string()), std::string::npos) << server.Stderr();
  EXPECT_NE(server.Stderr().find("cannot be written"), std::string::npos) << server.Stderr();
  // With the system's own command that mends it.
  EXPECT_NE(server.Stderr().find("chown -R USER " + (Dir / "Data").string()), std::string::npos)
      << server.Stderr();
  fs::permissions(Dir / "Data", fs::perms::owner_write, fs::perm_options::add);
}

// A file-size limit makes a checkpoint fail as a full disk does: the edit
// still fits in the log and is answered, the server stays up, and the stop's
// checkpoint fails, reported, the old file kept, the exit status 1: the
// server's own, not a SIGXFSZ's. The server ignores that signal itself (the
// harness leaves it to the native server), which the process's own status shows.
TEST_F(StartAndStopTest, AFileSizeLimitFailsTheSaveWithoutKillingTheServer) {
  const TCatalogueGenerator generator;
  const std::string catalogue = generator.Text(20);
  Port = FreeUdpPort();
  WriteServerData(Dir.Path(), Port, catalogue);
  Server.SetFileSizeLimit(static_cast<long long>(catalogue.size()));
  ASSERT_TRUE(Server.Start(Dir.Path()));
  ASSERT_TRUE(Server.WaitForStdout("Server en ecoute", 10000)) << Server.Stderr();

  std::ifstream status("/proc/" + std::to_string(Server.Pid()) + "/status");
  std::string line;
  unsigned long long ignored = 0;
  while (std::getline(status, line)) {
    if (line.rfind("SigIgn:", 0) == 0) ignored = std::stoull(line.substr(7), nullptr, 16);
  }
  EXPECT_NE(ignored & (1ull << (SIGXFSZ - 1)), 0u) << "SIGXFSZ is not ignored by the server";

  // A new article: the file it makes is longer than the limit.
  const std::string code = generator.Codes(21)[20];
  EXPECT_EQ(Request("UPDATEARTICLE", code + ";UNE DESIGNATION BIEN PLUS LONGUE QU'AVANT;1;2;2;;"),
            "ok");
  EXPECT_TRUE(Server.Running());
  EXPECT_EQ(Request("test"), "ok");

  ASSERT_TRUE(Server.Terminate(10000));
  EXPECT_EQ(Server.ExitStatus(), 1) << Server.Stderr();
  EXPECT_NE(Server.Stderr().find("TXMLDBManager.Save"), std::string::npos) << Server.Stderr();
  EXPECT_EQ(ReadWholeFile(Dir / "Data/Articles.xml"), catalogue);
}

}  // namespace
}  // namespace vorelan::e2e
