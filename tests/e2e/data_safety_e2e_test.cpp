// The real server keeping the catalogue safe: the day's backup before the
// first checkpoint that replaces the file, the temporary files of earlier
// crashes removed at start-up, and catalogues that are not well-formed
// refused with their line. A final checkpoint that fails: fault_e2e_test.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/server_fixture.h"
#include "tests/support/catalogue_generator.h"

namespace vorelan::e2e {
namespace {

namespace fs = std::filesystem;
using testing::TTempDir;
using testing::WriteWholeFile;

const std::string kCode = "3400930000001";
const std::string kCatalogue = testing::CatalogueText(
    {testing::ArticleText(kCode, "<designation>DOLIPRANE 500MG CPR 16</designation>")});

std::string Today() { return LocalToday("%Y-%m-%d"); }

std::vector<std::string> NamesIn(const fs::path& Folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(Folder, error)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class DataSafetyTest : public ServerTest {};

// Each stop writes the file (its checkpoint): the first of the day keeps
// the file it replaces, the next ones of that day leave that backup alone.
TEST_F(DataSafetyTest, TheFirstSaveOfTheDayKeepsTheFileItReplaces) {
  const std::string before = Today();
  StartServer(kCatalogue);
  EXPECT_EQ(Request("UPDATEARTICLE", kCode + ";PREMIER;1.5;3;2;;"), "ok");
  ASSERT_NO_FATAL_FAILURE(StopServer());
  const std::string afterFirst = ReadWholeFile(Dir / "Data/Articles.xml");
  ASSERT_NO_FATAL_FAILURE(StartServer(""));
  EXPECT_EQ(Request("UPDATEARTICLE", kCode + ";SECOND;1.5;3;2;;"), "ok");
  ASSERT_NO_FATAL_FAILURE(StopServer());

  // Made on the day the server saved (the test may have crossed midnight).
  const std::vector<std::string> backups = NamesIn(Dir / "Data/Backups");
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_TRUE(backups[0] == "Articles-" + before + ".xml" ||
              backups[0] == "Articles-" + Today() + ".xml")
      << backups[0];
  EXPECT_EQ(ReadWholeFile(Dir / "Data/Backups" / backups[0]), kCatalogue);
  EXPECT_NE(afterFirst.find("PREMIER"), std::string::npos);
  EXPECT_NE(ReadWholeFile(Dir / "Data/Articles.xml").find("SECOND"), std::string::npos);
}

TEST_F(DataSafetyTest, TemporaryFilesOfEarlierCrashesAreRemovedAtStartUp) {
  fs::create_directories(Dir / "Data");
  WriteWholeFile(Dir / "Data/Articles.xml.Ab12Cd", "<catalogue><art");
  WriteWholeFile(Dir / "Data/NewBarCodes.txt.x9Y8z7", "34");
  WriteWholeFile(Dir / "Data/Articles.xml.bak", "a copy of the operator's");
  WriteWholeFile(Dir / "trace.txt.Qr34St", "a rewrite of the trace cut short");
  StartServer(kCatalogue);
  EXPECT_FALSE(fs::exists(Dir / "Data/Articles.xml.Ab12Cd"));
  EXPECT_FALSE(fs::exists(Dir / "Data/NewBarCodes.txt.x9Y8z7"));
  EXPECT_FALSE(fs::exists(Dir / "trace.txt.Qr34St"));
  EXPECT_EQ(ReadWholeFile(Dir / "Data/Articles.xml.bak"), "a copy of the operator's");
  // Said on stderr at once, and in the trace file once the trace exists
  // (before the event loop answers the probe).
  ASSERT_TRUE(Exchange("test", std::nullopt).Ok);
  EXPECT_NE(Server.Stderr().find("./Data/Articles.xml.Ab12Cd"), std::string::npos)
      << Server.Stderr();
  const std::string trace = ReadWholeFile(Dir / "trace.txt");
  EXPECT_NE(trace.find("fichiers temporaires abandonnés"), std::string::npos) << trace;
  EXPECT_NE(trace.find("./Data/NewBarCodes.txt.x9Y8z7"), std::string::npos) << trace;
  EXPECT_NE(trace.find("./trace.txt.Qr34St"), std::string::npos) << trace;
}

// A catalogue written before text XML cannot hold was refused loads as it
// is, with one warning at its first such place. The load comes before the
// trace exists: the warning is said on stderr at once and reaches the trace
// as soon as it does, at the server's start and at a maintenance run's.
TEST_F(DataSafetyTest, ACatalogueHoldingTextXmlCannotHoldIsSaidOnStderrAndInTheTrace) {
  const std::string warning =
      "TXMLDBManager.Create : texte que XML 1.0 n'admet pas (UTF-8 invalide ou caractère "
      "interdit), gardé tel quel : ./Data/Articles.xml ligne 1, colonne ";
  StartServer(testing::CatalogueText(
      {testing::ArticleText(kCode, "<designation>DOLIPRANE&#1;</designation>")}));
  ASSERT_TRUE(Server.WaitForStderr(warning, 5000)) << Server.Stderr();
  ASSERT_TRUE(Exchange("test", std::nullopt).Ok);
  EXPECT_NE(ReadWholeFile(Dir / "trace.txt").find(warning), std::string::npos);
  ASSERT_NO_FATAL_FAILURE(StopServer());

  fs::remove(Dir / "trace.txt");
  TServerProcess listing;
  ASSERT_TRUE(listing.Start(Dir.Path(), {"--maintenance", "listing"}));
  ASSERT_TRUE(listing.WaitForExit(30000));
  EXPECT_EQ(listing.ExitStatus(), 0) << listing.Stderr();
  EXPECT_NE(listing.Stderr().find(warning), std::string::npos) << listing.Stderr();
  EXPECT_NE(ReadWholeFile(Dir / "trace.txt").find(warning), std::string::npos);
}

TEST(DataSafetyStartTest, ACatalogueThatIsNotWellFormedIsRefusedWithItsLine) {
  std::string deep;
  for (int i = 0; i < 200000; ++i) deep += "<n>";
  for (int i = 0; i < 200000; ++i) deep += "</n>";
  struct Case {
    std::string catalogue, what;
  };
  const Case cases[] = {
      {"<catalogue>\r\n<articles>\r\n<article code=\"1\"><d>A&nbsp;B</d></article>\r\n"
       "</articles>\r\n</catalogue>\r\n",
       "&nbsp; (ligne 3"},
      {deep, "plus de 256 niveaux (ligne 1"},
      {"<catalogue><articles/></catalogue>\r\n<catalogue/>", "second élément racine"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TTempDir dir;
    WriteServerData(dir.Path(), FreeUdpPort(), c.catalogue);
    TServerProcess server;
    ASSERT_TRUE(server.Start(dir.Path()));
    ASSERT_TRUE(server.WaitForExit(10000));
    EXPECT_NE(server.ExitStatus(), 0);
    EXPECT_NE(server.Stderr().find("./Data/Articles.xml"), std::string::npos) << server.Stderr();
    EXPECT_NE(server.Stderr().find(c.what), std::string::npos) << server.Stderr();
    EXPECT_EQ(ReadWholeFile(dir / "Data/Articles.xml"), c.catalogue);
    EXPECT_EQ(NamesIn(dir / "Data"), (std::vector<std::string>{"Articles.xml", "Parametres.ini"}));
  }
}

TEST(DataSafetyStartTest, AMalformedBackupDaysSettingStopsWithAMessage) {
  TTempDir dir;
  WriteServerData(dir.Path(), 0, kCatalogue);
  WriteWholeFile(dir / "Data/Parametres.ini",
                 "[general]\r\nArticlesServerPort=0\r\nBackupDays=deux semaines\r\n");
  TServerProcess server;
  ASSERT_TRUE(server.Start(dir.Path()));
  ASSERT_TRUE(server.WaitForExit(10000));
  EXPECT_NE(server.ExitStatus(), 0);
  EXPECT_NE(server.Stderr().find("BackupDays"), std::string::npos) << server.Stderr();
  EXPECT_NE(server.Stderr().find("deux semaines"), std::string::npos) << server.Stderr();
  EXPECT_EQ(ReadWholeFile(dir / "Data/Articles.xml"), kCatalogue);
}

}  // namespace
}  // namespace vorelan::e2e
