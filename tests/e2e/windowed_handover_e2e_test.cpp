// vorelan-server links no GUI library: on a display and without --headless it
// hands over to vorelan-server-gui, found beside it first, then on PATH, with
// the same arguments; with neither it serves headless and says so. A stand-in
// for the windowed program records what it was given.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/e2e/server_fixture.h"
#include "tests/support/temp_dir.h"

namespace vorelan::e2e {
namespace {

namespace fs = std::filesystem;
using testing::ReadWholeFile;
using testing::WriteWholeFile;

// Where the stand-in for vorelan-server-gui is put.
enum class TGuiPlace { Beside, OnPath, Both, Nowhere };

struct THandoverCase {
  const char* Name;
  TGuiPlace Place;
  bool HandsOver;
};

class WindowedHandoverTest : public ServerTest,
                             public ::testing::WithParamInterface<THandoverCase> {};

// A script that writes its own name and arguments to ARecord and exits.
void WriteStandIn(const fs::path& AProgram, const fs::path& ARecord) {
  WriteWholeFile(AProgram, "#!/bin/sh\necho \"$0 $*\" >'" + ARecord.string() + "'\n");
  fs::permissions(AProgram, fs::perms::owner_all);
}

TEST_P(WindowedHandoverTest, OnADisplayTheWindowedProgramTakesOverOrTheServerSaysItRunsHeadless) {
  const THandoverCase& c = GetParam();
  // A copy of the server alone in a folder, so that what lies beside it is
  // the test's choice.
  testing::TTempDir programs;
  const fs::path server = programs / "bin/vorelan-server";
  fs::create_directories(server.parent_path());
  fs::copy_file(ServerPath(), server);
  fs::create_directories(programs / "path");
  const fs::path record = programs / "record";
  const bool beside = c.Place == TGuiPlace::Beside || c.Place == TGuiPlace::Both;
  const bool onPath = c.Place == TGuiPlace::OnPath || c.Place == TGuiPlace::Both;
  if (beside) WriteStandIn(programs / "bin/vorelan-server-gui", record);
  if (onPath) WriteStandIn(programs / "path/vorelan-server-gui", record);

  Port = FreeUdpPort();
  WriteServerData(Dir.Path(), Port, "<catalogue><articles/></catalogue>");
  Server.SetProgram(server.string());
  Server.SetEnvironment("DISPLAY", ":97");
  Server.SetEnvironment("PATH", (programs / "path").string());
  ASSERT_TRUE(Server.Start(Dir.Path(), {"-C", Dir.Path().string()}));
  if (c.HandsOver) {
    ASSERT_TRUE(Server.WaitForExit(10000)) << Server.Stderr();
    EXPECT_EQ(Server.ExitStatus(), 0);
    // The one beside first; the same arguments.
    const fs::path chosen = programs / (beside ? "bin" : "path") / "vorelan-server-gui";
    EXPECT_EQ(ReadWholeFile(record), chosen.string() + " -C " + Dir.Path().string() + "\n");
  } else {
    ASSERT_TRUE(Server.WaitForStdout("Server en ecoute", 10000)) << Server.Stderr();
    EXPECT_NE(Server.Stderr().find("cannot start vorelan-server-gui"), std::string::npos)
        << Server.Stderr();
    EXPECT_NE(Server.Stderr().find("running without windows"), std::string::npos);
    EXPECT_EQ(Request("test"), "ok");
    EXPECT_TRUE(Server.Terminate(10000));
    EXPECT_EQ(Server.ExitStatus(), 0);
    EXPECT_FALSE(fs::exists(record));
  }
}

INSTANTIATE_TEST_SUITE_P(WhereTheWindowedProgramIs, WindowedHandoverTest,
                         ::testing::Values(THandoverCase{"Beside", TGuiPlace::Beside, true},
                                           THandoverCase{"OnPath", TGuiPlace::OnPath, true},
                                           THandoverCase{"BesideBeforePath", TGuiPlace::Both, true},
                                           THandoverCase{"Nowhere", TGuiPlace::Nowhere, false}),
                         [](const ::testing::TestParamInfo<THandoverCase>& Case) {
                           return Case.param.Name;
                         });

}  // namespace
}  // namespace vorelan::e2e
