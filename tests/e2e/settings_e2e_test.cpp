// The real server's start on a table of settings files: an access setting it
// would not read as written (a typo in its key, a section it does not read)
// stops the start naming the key and the setting, before the port is
// opened; any other key it does not know, a setting in another case among
// them, is said and the server starts as if it were absent.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/server_fixture.h"
#include "tests/support/catalogue_generator.h"

namespace vorelan::e2e {
namespace {

using testing::TTempDir;
using testing::WriteWholeFile;

const std::string kCatalogue = testing::CatalogueText(
    {testing::ArticleText("3400930000001", "<designation>DOLIPRANE 500MG CPR 16</designation>")});

// The settings file of a case: a value "PORT" stands for a free port.
std::string WithPort(std::string AText, uint16_t APort) {
  const std::string placeholder = "=PORT\r\n";
  for (size_t at = AText.find(placeholder); at != std::string::npos;
       at = AText.find(placeholder, at)) {
    AText.replace(at, placeholder.size(), "=" + std::to_string(APort) + "\r\n");
  }
  return AText;
}

TEST(SettingsStartTest, EachSettingsFileGivesItsStart) {
  const struct {
    const char* Name;
    std::string Ini;
    // Refused: the start stops and stderr says this. Started: stderr says
    // this at the start.
    bool Starts;
    std::string Said;
    // Started: on the port written, or on one the system chooses.
    bool OnPortWritten = true;
  } cases[] = {
      {"a letter missing from AllowedClients",
       "[general]\r\nArticlesServerPort=PORT\r\nAllowedClient=127.0.0.1\r\n", false,
       "vorelan-server: the key AllowedClient of section [general] in ./Data/Parametres.ini is "
       "not read as the setting AllowedClients: "},
      {"AllowedClients in another case",
       "[general]\r\nArticlesServerPort=PORT\r\nallowedclients=127.0.0.1\r\n", false,
       "the key allowedclients of section [general] in ./Data/Parametres.ini is not read as the "
       "setting AllowedClients: the keys are case-sensitive"},
      {"a separator in AllowedClients",
       "[general]\r\nArticlesServerPort=PORT\r\nAllowed_Clients=127.0.0.1\r\n", false,
       "the key Allowed_Clients of section [general]"},
      {"a letter missing from EditingClients",
       "[general]\r\nArticlesServerPort=PORT\r\nEditingClient=127.0.0.1\r\n", false,
       "the key EditingClient of section [general] in ./Data/Parametres.ini is not read as the "
       "setting EditingClients"},
      {"a letter missing from ListenAddress",
       "[general]\r\nArticlesServerPort=PORT\r\nListenAdress=127.0.0.1\r\n", false,
       "the key ListenAdress of section [general] in ./Data/Parametres.ini is not read as the "
       "setting ListenAddress"},
      {"the access list under [General]",
       "[General]\r\nArticlesServerPort=PORT\r\nAllowedClients=127.0.0.1\r\n", false,
       "the key AllowedClients of section [General] in ./Data/Parametres.ini is not read as the "
       "setting AllowedClients: the server reads only [general], in lower case"},

      {"the port under [General]", "[General]\r\nArticlesServerPort=PORT\r\n", true,
       "vorelan-server: section [General] of ./Data/Parametres.ini is not read (the server reads "
       "only [general], in lower case), ignored: ArticlesServerPort",
       false},
      {"the port in another case", "[general]\r\nARTICLESSERVERPORT=PORT\r\n", true,
       "vorelan-server: ignored in section [general] of ./Data/Parametres.ini, not a setting: "
       "ARTICLESSERVERPORT (meant ArticlesServerPort? the keys are case-sensitive)",
       false},
      {"a harmless unknown key", "[general]\r\nArticlesServerPort=PORT\r\nColour=blue\r\n", true,
       "vorelan-server: ignored in section [general] of ./Data/Parametres.ini, not a setting: "
       "Colour; the settings are "},
      {"the access list written right",
       "[general]\r\nArticlesServerPort=PORT\r\nAllowedClients=127.0.0.1\r\n", true,
       "vorelan-server: listening on 0.0.0.0:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempDir dir;
    const uint16_t port = FreeUdpPort();
    WriteServerData(dir.Path(), port, kCatalogue);
    WriteWholeFile(dir / "Data/Parametres.ini", WithPort(c.Ini, port));
    TServerProcess server;
    ASSERT_TRUE(server.Start(dir.Path()));
    if (!c.Starts) {
      ASSERT_TRUE(server.WaitForExit(10000));
      EXPECT_EQ(server.ExitStatus(), 1);
      EXPECT_NE(server.Stderr().find(c.Said), std::string::npos) << server.Stderr();
      EXPECT_EQ(server.Stdout().find("Server en ecoute"), std::string::npos);
      EXPECT_EQ(ReadWholeFile(dir / "Data/Articles.xml"), kCatalogue);
      continue;
    }
    ASSERT_TRUE(server.WaitForStdout("Server en ecoute", 10000)) << server.Stderr();
    EXPECT_NE(server.Stderr().find(c.Said), std::string::npos) << server.Stderr();
    const bool chosen = server.Stderr().find("(port chosen by the system)") != std::string::npos;
    EXPECT_EQ(chosen, !c.OnPortWritten) << server.Stderr();
    if (c.OnPortWritten) {
      client::TRequestOptions options;
      options.Port = port;
      options.TimeoutMs = kReplyTimeoutMs;
      EXPECT_EQ(client::SendRequest(options, "test", std::nullopt).Reply, "ok");
    }
    EXPECT_TRUE(server.Terminate());
    EXPECT_EQ(server.ExitStatus(), 0) << server.Stderr();
  }
}

}  // namespace
}  // namespace vorelan::e2e
