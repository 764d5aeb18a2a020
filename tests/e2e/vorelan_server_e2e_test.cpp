// The real server program on loopback: probes, an unknown keyword, a long
// request and reply in parts, two clients at once, stopping by signal, and
// the start-up refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/server_fixture.h"
#include "tests/support/catalogue_generator.h"

namespace vorelan::e2e {
namespace {

namespace fs = std::filesystem;
using testing::TTempDir;
using testing::TUdpPeer;
using testing::WriteWholeFile;

// One line, no declaration: a save by the server is easy to recognise, since
// it writes the declaration, CR LF line ends and two-space indents.
const std::string kCatalogue = testing::CatalogueText({testing::ArticleText(
    "3400930000001",
    "<designation>DOLIPRANE 500MG CPR 16</designation><prix_vente>2,18</prix_vente>")});

// GoogleTest builds a new fixture for each test, so SetUp gives each one its own start of the
// server, on a catalogue of one article. A scan made in one test is therefore not seen by the
// next.
class ServerRunTest : public ServerTest {
 protected:
  void SetUp() override { StartServer(kCatalogue); }
};

TEST_F(ServerRunTest, AnswersTheBareProbeAndTheProbeRequest) {
  // The message argument separates the two forms: std::nullopt sends the keyword alone, while an
  // empty string makes a request whose message is empty. Both must be answered "ok".
  const auto bare = Exchange("test", std::nullopt);
  ASSERT_TRUE(bare.Ok) << bare.Error;
  EXPECT_EQ(bare.Reply, "ok");
  const auto request = Exchange("test", "");
  ASSERT_TRUE(request.Ok) << request.Error;
  EXPECT_EQ(request.Reply, "ok");
}

TEST_F(ServerRunTest, KeepsAnsweringAQuickRunOfProbes) {
  // Each probe is sent as soon as the previous reply is in; the server once
  // stopped reading its socket for good after a few hundred of these.
  TUdpPeer socket;
  ASSERT_TRUE(socket.Bound());
  // One socket serves all the rounds, and a round starts only once the reply before it is in, so
  // at most one probe is on its way. A server that stops reading fails the round after 2 seconds,
  // and the message gives its number.
  for (int i = 0; i < 3000; ++i) {
    socket.SendTo(Port, "test");
    client::TReplyAssembler probe("test", true);
    ASSERT_TRUE(ReceiveReply(socket, probe, 2000)) << "no reply to probe " << i;
  }
}

TEST_F(ServerRunTest, UnknownKeywordAnswersEmptyAndLeavesTheErrorInTheTrace) {
  const auto reply = Exchange("FOO", "x");
  ASSERT_TRUE(reply.Ok) << reply.Error;
  EXPECT_EQ(reply.Reply, "");
  // The trace is read once, without waiting, so this holds only if the server writes the error to
  // the file before it sends the empty reply.
  const std::string trace = ReadWholeFile(Dir / "trace.txt");
  EXPECT_NE(trace.find("----------ERROR----------\r\n"
                       "Vorelan_Server.onReceiveArticles : Id non reconnu : FOO\r\n"),
            std::string::npos)
      << trace;
  // Headless, the error is printed and nothing waits: the server goes on.
  EXPECT_TRUE(Exchange("test", std::nullopt).Ok);
  // Unlike the trace, stderr is waited for, since its text may reach the test after the reply
  // does.
  EXPECT_TRUE(Server.WaitForStderr("Id non reconnu : FOO", 3000)) << Server.Stderr();
}

// Makes a text of the given size by cycling through 23 characters from first: with 'a', index 22
// gives 'w' and index 23 gives 'a' again. Starting from 'a' or 'A' it holds letters only, so never
// the ';' that separates the fields of a datagram.
std::string Pattern(size_t size, char first) {
  std::string text;
  text.reserve(size);
  for (size_t i = 0; i < size; ++i) text += static_cast<char>(first + i % 23);
  return text;
}

TEST_F(ServerRunTest, LongRequestInPartsIsAnsweredInThreeParts) {
  const std::string message = Pattern(50000, 'a');
  const auto datagrams = client::BuildRequestDatagrams("RECHERCHEARTICLE", message);
  // Checked first, because the rest of the test means something only if the request really is
  // split.
  ASSERT_EQ(datagrams.size(), 3u);
  TUdpPeer socket;
  ASSERT_TRUE(socket.Bound());
  for (const std::string& d : datagrams) socket.SendTo(Port, d);
  client::TReplyAssembler assembler("RECHERCHEARTICLE", false);
  ASSERT_TRUE(ReceiveReply(socket, assembler));
  EXPECT_EQ(assembler.PartsAnnounced(), 3u);
  // For this keyword the expected reply is the message itself, so one comparison covers the
  // joining of the request by the server and the splitting of its reply.
  EXPECT_EQ(assembler.Reply(), message);
}

TEST_F(ServerRunTest, TwoClientsOnTwoAddressesEachGetTheirOwnReply) {
  // Two loopback addresses make two hosts on one machine. The texts differ in letter case and in
  // length, so a part joined to the wrong sender's request shows in the comparisons below.
  TUdpPeer first("127.0.0.1");
  TUdpPeer second("127.0.0.2");
  ASSERT_TRUE(first.Bound() && second.Bound());
  const std::string firstMessage = Pattern(45000, 'a');
  const std::string secondMessage = Pattern(41000, 'A');
  const auto firstParts = client::BuildRequestDatagrams("RECHERCHEARTICLE", firstMessage);
  const auto secondParts = client::BuildRequestDatagrams("RECHERCHEARTICLE", secondMessage);
  // Interleaved: each sender's assembly must survive the other's parts.
  for (size_t i = 0; i < std::max(firstParts.size(), secondParts.size()); ++i) {
    if (i < firstParts.size()) first.SendTo(Port, firstParts[i]);
    if (i < secondParts.size()) second.SendTo(Port, secondParts[i]);
  }
  client::TReplyAssembler firstReply("RECHERCHEARTICLE", false);
  client::TReplyAssembler secondReply("RECHERCHEARTICLE", false);
  ASSERT_TRUE(ReceiveReply(first, firstReply));
  ASSERT_TRUE(ReceiveReply(second, secondReply));
  EXPECT_EQ(firstReply.Reply(), firstMessage);
  EXPECT_EQ(secondReply.Reply(), secondMessage);

  // Short requests too: each probe reply goes back to its own sender.
  first.SendTo(Port, "test");
  second.SendTo(Port, "RECHERCHEARTICLE;second");
  client::TReplyAssembler probe("test", true);
  client::TReplyAssembler search("RECHERCHEARTICLE", false);
  ASSERT_TRUE(ReceiveReply(first, probe));
  ASSERT_TRUE(ReceiveReply(second, search));
  EXPECT_EQ(search.Reply(), "second");
}

TEST_F(ServerRunTest, SigtermSavesTheCatalogueAndExitsZero) {
  // A scan waits for the next save: the one at the stop.
  ASSERT_TRUE(Exchange("ARTICLESCANSTOCK", "3400930000001").Ok);
  ASSERT_TRUE(Server.Terminate(5000));
  EXPECT_EQ(Server.ExitStatus(), 0) << Server.Stderr();
  const std::string saved = ReadWholeFile(Dir / "Data/Articles.xml");
  // Searching backwards from position 0 can match only at the start, so a result of 0 means that
  // the file begins with this text.
  EXPECT_EQ(saved.rfind(
                "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<catalogue>\r\n  <articles>\r\n", 0),
            0u)
      << saved;
  EXPECT_NE(saved.find("      <designation>DOLIPRANE 500MG CPR 16</designation>\r\n"),
            std::string::npos)
      << saved;
  EXPECT_NE(saved.find("        <en_stock>oui</en_stock>\r\n"), std::string::npos) << saved;
  // The administrator is told the stop went well, and what the file holds.
  const std::string stopped =
      "vorelan-server: stopped; the catalogue ./Data/Articles.xml is saved and holds 1 article\n";
  const std::string& err = Server.Stderr();
  // Without this check, a shorter stderr would make the subtraction below wrap round and substr
  // throw, instead of failing with the text shown.
  ASSERT_GE(err.size(), stopped.size()) << err;
  EXPECT_EQ(err.substr(err.size() - stopped.size()), stopped) << err;
}

TEST_F(ServerRunTest, SigtermWithNothingChangedLeavesTheCatalogueAsItWasRead) {
  // Reading an article must not count as a change. The catalogue gives only the designation and
  // the sale price, so the other fields after the code come back empty.
  ASSERT_EQ(Request("INFOARTICLE", "3400930000001"),
            "3400930000001;DOLIPRANE 500MG CPR 16;;2,18;;;");
  ASSERT_TRUE(Server.Terminate(5000));
  EXPECT_EQ(Server.ExitStatus(), 0) << Server.Stderr();
  // The comparison is byte for byte: even a save of the same data would fail it, since it would
  // add the declaration and the indents.
  EXPECT_EQ(ReadWholeFile(Dir / "Data/Articles.xml"), kCatalogue);
  EXPECT_FALSE(fs::exists(Dir / "Data/Backups"));
}

TEST_F(ServerRunTest, SecondServerOnTheSameDataIsRefused) {
  TServerProcess second;
  // The fixture's server already runs on this folder, so the second one finds the same data and
  // the same port setting.
  ASSERT_TRUE(second.Start(Dir.Path()));
  ASSERT_TRUE(second.WaitForExit(10000));
  EXPECT_NE(second.ExitStatus(), 0);
  EXPECT_NE(second.Stderr().find("already"), std::string::npos) << second.Stderr();
  EXPECT_EQ(second.Stdout().find("Server en ecoute"), std::string::npos);
  // The first one still serves.
  EXPECT_TRUE(Exchange("test", std::nullopt).Ok);
}

TEST(ServerStartTest, MissingOrBrokenCatalogueStopsWithAMessageAndWritesNothing) {
  for (const std::string& catalogue : {std::string(), std::string("<catalogue><articles>")}) {
    SCOPED_TRACE(catalogue);
    TTempDir dir;
    WriteServerData(dir.Path(), FreeUdpPort(), catalogue);
    TServerProcess server;
    ASSERT_TRUE(server.Start(dir.Path()));
    ASSERT_TRUE(server.WaitForExit(10000));
    EXPECT_NE(server.ExitStatus(), 0);
    EXPECT_NE(server.Stderr().find("./Data/Articles.xml"), std::string::npos) << server.Stderr();
    EXPECT_FALSE(fs::exists(dir.Path() / "trace.txt"));
    EXPECT_EQ(ReadWholeFile(dir / "Data/Articles.xml"), catalogue);
    // The walk counts folders as well as files, so anything the refused start left behind,
    // whatever its name, changes the total.
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::recursive_directory_iterator(dir.Path())) ++files;
    EXPECT_EQ(files, catalogue.empty() ? 2u : 3u);  // Data/, Parametres.ini[, Articles.xml]
  }
}

TEST(ServerStartTest, PortSettingOutsideTheUdpRangeStopsWithAMessage) {
  TTempDir dir;
  // The port 0 given here does not matter, as the settings file is replaced just below. 70000 is
  // above the largest UDP port, 65535; cut to 16 bits it would become 4464, a valid port, so the
  // server has to refuse the number as written.
  WriteServerData(dir.Path(), 0, kCatalogue);
  WriteWholeFile(dir / "Data/Parametres.ini", "[general]\r\nArticlesServerPort=70000\r\n");
  TServerProcess server;
  ASSERT_TRUE(server.Start(dir.Path()));
  ASSERT_TRUE(server.WaitForExit(10000));
  EXPECT_NE(server.ExitStatus(), 0);
  EXPECT_NE(server.Stderr().find("ArticlesServerPort"), std::string::npos) << server.Stderr();
  EXPECT_EQ(ReadWholeFile(dir / "Data/Articles.xml"), kCatalogue);
}

// One thing at a time: options that ask for two are a usage error, and
// nothing of either is done.
TEST(ServerStartTest, ConflictingOptionsAreAUsageErrorAndDoNothing) {
  const struct {
    std::vector<std::string> Args;
    std::string Said;
  } cases[] = {
      {{"--init", "--maintenance", "check"},
       "vorelan-server: --init and --maintenance cannot be asked for together\n"},
      {{"--maintenance", "check", "--maintenance", "listing"},
       "vorelan-server: --maintenance is given twice\n"},
      {{"--maintenance=stats", "--headless", "--init"},
       "vorelan-server: --init and --maintenance cannot be asked for together\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Said);
    TTempDir dir;
    TServerProcess server;
    ASSERT_TRUE(server.Start(dir.Path(), c.Args));
    ASSERT_TRUE(server.WaitForExit(10000));
    EXPECT_EQ(server.ExitStatus(), 2);
    // Said ends with a line end and another follows, so stderr must start with the message, then
    // an empty line, then the usage.
    EXPECT_EQ(server.Stderr().rfind(c.Said + "\nUsage: vorelan-server", 0), 0u) << server.Stderr();
    EXPECT_EQ(server.Stdout(), "");
    // The folder was empty at the start, so this shows that --init created no Data folder and that
    // the maintenance run left no trace.
    EXPECT_TRUE(fs::is_empty(dir.Path()));
  }
}

TEST(ServerStartTest, InitCreatesWhatIsMissingAndTheServerStartsOnIt) {
  TTempDir dir;
  TServerProcess init;
  ASSERT_TRUE(init.Start(dir.Path(), {"--init"}));
  ASSERT_TRUE(init.WaitForExit(10000));
  EXPECT_EQ(init.ExitStatus(), 0) << init.Stderr();
  EXPECT_TRUE(fs::exists(dir.Path() / "Data/Parametres.ini"));

  // A second --init keeps what is there.
  WriteWholeFile(dir / "Data/Parametres.ini",
                 "[general]\r\nArticlesServerPort=" + std::to_string(FreeUdpPort()) + "\r\n");
  // The file now holds a port chosen by the test, so a second --init that wrote its own settings
  // again would be noticed. The free port also serves the real start below.
  const std::string settings = ReadWholeFile(dir / "Data/Parametres.ini");
  TServerProcess again;
  ASSERT_TRUE(again.Start(dir.Path(), {"--init"}));
  ASSERT_TRUE(again.WaitForExit(10000));
  EXPECT_EQ(ReadWholeFile(dir / "Data/Parametres.ini"), settings);

  TServerProcess server;
  // The test wrote only the settings, so the catalogue this server loads is the one --init made.
  ASSERT_TRUE(server.Start(dir.Path()));
  // This does not stop the test on failure, so Terminate is still called when the line never
  // comes.
  EXPECT_TRUE(server.WaitForStdout("Server en ecoute", 10000)) << server.Stderr();
  EXPECT_TRUE(server.Terminate());
  EXPECT_EQ(server.ExitStatus(), 0);
}

}  // namespace
}  // namespace vorelan::e2e
