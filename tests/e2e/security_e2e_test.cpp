// The real server's doors on loopback: who may change the catalogue
// (EditingClients) while every client it hears still reads, and the closed
// default a new installation starts with.
#include <gtest/gtest.h>

#include <string>

#include "net/lprotocol.h"
#include "tests/e2e/server_fixture.h"
#include "tests/support/catalogue_generator.h"

namespace vorelan::e2e {
namespace {

const std::string kCode = "3400930000001";
const std::string kCatalogue = testing::CatalogueText({testing::ArticleText(
    kCode, "<designation>DOLIPRANE 500MG CPR 16</designation><code_barre>-</code_barre>")});
constexpr const char* kRefusal = "modification refusee hors EditingClients :";

// Occurrences of Text in Where.
size_t Count(const std::string& Where, const std::string& Text) {
  size_t n = 0;
  for (size_t at = Where.find(Text); at != std::string::npos; at = Where.find(Text, at + 1)) ++n;
  return n;
}

class SecurityTest : public ServerTest {};

TEST_F(SecurityTest, OnlyTheEditingClientChangesTheCatalogueAndTheOthersStillRead) {
  StartServer(kCatalogue, "EditingClients=127.0.0.2\r\n");
  EXPECT_EQ(
      Request("UPDATEARTICLE", kCode + ";DOLIPRANE 1000MG CPR 8;1,50;3,00;2,00;12;-", "127.0.0.2"),
      "ok");
  // The editor's change is in the log now.
  const std::string logAfterTheEdit = ReadWholeFile(Dir / "Data/Articles.wal");

  // From another address the server hears: answered "" and nothing changes,
  // not even the log.
  for (const auto& [keyword, message] :
       {std::pair<std::string, std::string>{"UPDATEARTICLE",
                                            kCode + ";PRIX CASSE;0,01;0,01;1,00;12;-"},
        {"DELETEARTICLE", kCode}}) {
    SCOPED_TRACE(keyword);
    const client::TRequestResult refused = Exchange(keyword, message, "127.0.0.3");
    ASSERT_TRUE(refused.Ok) << refused.Error;
    EXPECT_EQ(refused.Reply, "");
  }
  EXPECT_EQ(Request("INFOARTICLE", kCode, "127.0.0.3"),
            kCode + ";DOLIPRANE 1000MG CPR 8;1,50;3,00;2,00;12;-");
  EXPECT_EQ(ReadWholeFile(Dir / "Data/Articles.wal"), logAfterTheEdit);

  // The stop writes the editor's change, and only it.
  ASSERT_TRUE(Server.Terminate());
  EXPECT_EQ(Server.ExitStatus(), 0);
  const std::string saved = ReadWholeFile(Dir / "Data/Articles.xml");
  EXPECT_NE(saved.find("<designation>DOLIPRANE 1000MG CPR 8</designation>"), std::string::npos)
      << saved;
  EXPECT_NE(saved.find("<prix_achat>1,50</prix_achat>"), std::string::npos) << saved;
  // One report for each refused change, naming the keyword and the address.
  const std::string trace = ReadWholeFile(Dir / "trace.txt");
  EXPECT_EQ(Count(trace, kRefusal), 2u) << trace;
  EXPECT_EQ(Count(trace, std::string(kRefusal) + " UPDATEARTICLE de 127.0.0.3\r\n"), 1u) << trace;
  EXPECT_EQ(Count(trace, std::string(kRefusal) + " DELETEARTICLE de 127.0.0.3\r\n"), 1u) << trace;
}

// What --init writes answers this machine and nobody else. The test only
// moves the port to a free one, leaving every other line as written.
TEST_F(SecurityTest, TheSettingsInitWritesAnswerOnlyThisMachine) {
  TServerProcess init;
  ASSERT_TRUE(init.Start(Dir.Path(), {"--init"}));
  ASSERT_TRUE(init.WaitForExit(10000));
  ASSERT_EQ(init.ExitStatus(), 0) << init.Stderr();
  std::string settings = ReadWholeFile(Dir / "Data/Parametres.ini");
  const std::string portLine =
      "\r\nArticlesServerPort=" + std::to_string(CONST_DEFAULT_PORT) + "\r\n";
  const size_t at = settings.find(portLine);
  ASSERT_NE(at, std::string::npos) << settings;
  Port = FreeUdpPort();
  settings.replace(at, portLine.size(), "\r\nArticlesServerPort=" + std::to_string(Port) + "\r\n");
  testing::WriteWholeFile(Dir / "Data/Parametres.ini", settings);

  ASSERT_TRUE(Server.Start(Dir.Path()));
  ASSERT_TRUE(Server.WaitForStdout("Server en ecoute", 10000)) << Server.Stderr();
  for (const std::string from : {"127.0.0.2", "127.0.0.3"}) {
    EXPECT_FALSE(Exchange("test", std::nullopt, from, "127.0.0.1", 1000).Ok) << from;
    EXPECT_FALSE(Exchange("GRILLEARTICLES", "", from, "127.0.0.1", 1000).Ok) << from;
  }
  EXPECT_EQ(Request("test", "", "127.0.0.1"), "ok");
  EXPECT_TRUE(Exchange("GRILLEARTICLES", "", "127.0.0.1").Ok);
  EXPECT_EQ(
      Request("UPDATEARTICLE", kCode + ";DOLIPRANE 500MG CPR 16;1,00;2,00;2,00;10;-", "127.0.0.1"),
      "ok");
}

}  // namespace
}  // namespace vorelan::e2e
