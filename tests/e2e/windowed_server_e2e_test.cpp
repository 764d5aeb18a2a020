// The real server with its windows, on a virtual display, the operator
// played by xdotool.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/e2e/server_fixture.h"
#include "tests/support/virtual_display.h"

namespace vorelan::e2e {
namespace {

const std::string kCatalogue =
    "<catalogue><articles><article code=\"3400930000001\"><code>3400930000001</code>"
    "<designation>DOLIPRANE 500MG CPR 16</designation></article></articles></catalogue>";

// Where the operator clicks, in the main window: the centre of a button.
struct TButtonSpot {
  const char* Name;
  int X, Y;
};
constexpr TButtonSpot kTraceButton{"Trace", 797, 388};
constexpr TButtonSpot kListingButton{"Listing Articles", 464, 388};

class WindowedServerTest : public ServerTest {
 protected:
  void SetUp() override {
    if (!Display.Ready()) GTEST_SKIP() << "no Xvfb or xdotool on this machine";
    setenv("DISPLAY", Display.Name().c_str(), 1);
  }
  void TearDown() override { unsetenv("DISPLAY"); }

  // Starts the server with its windows (no --headless) and finds its main window.
  void StartWithWindows() {
    Port = FreeUdpPort();
    WriteServerData(Dir.Path(), Port, kCatalogue);
    ASSERT_TRUE(Server.Start(Dir.Path(), {}));
    ASSERT_TRUE(Server.WaitForStdout("Server en ecoute", 10000)) << Server.Stderr();
    MainWindow = Display.FindWindow("Vorelan");
    ASSERT_FALSE(MainWindow.empty());
  }

  testing::TVirtualDisplay Display;
  std::string MainWindow;
};

// The trace window only hides when asked to close; once the operator had
// shown it, a stop used to be cancelled by it and the server went on.
TEST_F(WindowedServerTest, AStopSignalEndsTheServerWhateverWasClickedBefore) {
  for (const TButtonSpot& button : {kTraceButton, kListingButton}) {
    SCOPED_TRACE(button.Name);
    StartWithWindows();
    Display.Click(MainWindow, button.X, button.Y);
    EXPECT_EQ(Request("test"), "ok");
    EXPECT_TRUE(Server.Terminate(10000)) << "still running after SIGTERM";
    EXPECT_EQ(Server.ExitStatus(), 0) << Server.Stderr();
  }
}

}  // namespace
}  // namespace vorelan::e2e
