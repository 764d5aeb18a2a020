// The same requests leave the same bytes on the disk whichever server answers
// them: the one the fixture starts (the Windows build, run by Wine, when
// VORELAN_SERVER_COMMAND names it) and this build's own, each in a folder of
// its own, on the same catalogue.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/server_fixture.h"
#include "tests/support/catalogue_generator.h"

namespace vorelan::e2e {
namespace {

using testing::ReadWholeFile;
using testing::TCatalogueGenerator;
using testing::TTempDir;

struct TSavedFiles {
  std::string Catalogue;
  std::string BarCodes;
};

// Starts a server (AProgram, or the fixture's command), sends the fixed
// sequence, stops it as an operator would and answers what it saved.
TSavedFiles SavedAfterTheFixedSequence(const std::optional<std::string>& AProgram) {
  const TCatalogueGenerator generator;
  const std::vector<std::string> codes = generator.Codes(30);
  TTempDir dir;
  const uint16_t port = FreeUdpPort();
  WriteServerData(dir.Path(), port, generator.Text(30));
  TServerProcess server;
  if (AProgram) server.SetProgram(*AProgram);
  EXPECT_TRUE(server.Start(dir.Path()));
  EXPECT_TRUE(server.WaitForStdout("Server en ecoute", 20000)) << server.Stderr();

  const std::string added = "3400930099992";
  const std::vector<std::pair<std::string, std::string>> requests = {
      {"UPDATEARTICLE", codes[0] + ";EFFERALGAN 1G CPR;1.5;3;2;;"},
      {"UPDATEARTICLE",
       added + ";CR\xC3\x88ME SOLAIRE 50ML <SPF> & \"ENFANT\";1,00;2,00;2,00;5;124"},
      {"ADDBARCODE", codes[1] + ";3401111111111"},
      {"ADDBARCODE", codes[1] + ";3402222222222"},
      {"ADDCIP13", codes[2] + ";3400000000017"},
      {"DELETEARTICLE", codes[3]},
      {"UPDATEARTICLE", codes[4] + ";DOLIPRANE 1000MG CPR 8;1,16;2,32;2,1;lourd;"},
      {"DELETEARTICLE", codes[29]},
  };
  client::TRequestOptions options;
  options.Port = port;
  options.TimeoutMs = kReplyTimeoutMs;
  for (const auto& [keyword, message] : requests) {
    const client::TRequestResult result = client::SendRequest(options, keyword, message);
    EXPECT_TRUE(result.Ok) << keyword << ": " << result.Error;
    EXPECT_EQ(result.Reply, "ok") << keyword << " " << message;
  }
  EXPECT_TRUE(server.Terminate(20000));
  EXPECT_EQ(server.ExitStatus(), 0) << server.Stderr();
  return {ReadWholeFile(dir / "Data/Articles.xml"), ReadWholeFile(dir / "Data/NewBarCodes.txt")};
}

TEST(SameSavedBytesTest, TheFixtureServerSavesWhatThisBuildsServerSaves) {
  const TSavedFiles theirs = SavedAfterTheFixedSequence(std::nullopt);
  const TSavedFiles ours = SavedAfterTheFixedSequence(ServerPath());
  ASSERT_FALSE(ours.Catalogue.empty());
  EXPECT_NE(ours.Catalogue.find("CR\xC3\x88ME SOLAIRE"), std::string::npos);
  EXPECT_EQ(theirs.Catalogue, ours.Catalogue);
  EXPECT_EQ(theirs.BarCodes, ours.BarCodes);
}

}  // namespace
}  // namespace vorelan::e2e
