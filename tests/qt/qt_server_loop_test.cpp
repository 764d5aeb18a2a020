// The server's event loop with its windows, on Qt's offscreen platform: a
// stop signal ends it whatever the operator clicked before, and an error box
// stays open while the clients go on being answered.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "app/program/serve.h"
#include "app/qt/qt_server_platform.h"
#include "app/server/vorelan_server_unit.h"
#include "log/ltrace_unit.h"
#include "platform/qt/qt_error_box.h"
#include "platform/qt/qt_timer.h"
#include "platform/qt/qt_udp_component.h"
#include "tests/qt/qt_app.h"
#include "tests/support/server_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/udp_peer.h"

namespace vorelan {
namespace {

using testing::App;
using testing::ProcessEventsUntil;

const std::string kCatalogue =
    "<catalogue><articles><article code=\"3400930000001\"><code>3400930000001</code>"
    "<designation>DOLIPRANE 500MG CPR 16</designation></article></articles></catalogue>";

// The server as the program starts it with windows, in a directory of its
// own, its stop signal a pipe the test writes into.
class ServerLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    Port = e2e::FreeUdpPort();
    e2e::WriteServerData(Dir.Path(), Port, kCatalogue);
    ASSERT_EQ(pipe2(StopPipe, O_NONBLOCK), 0);
    static int argc = 1;
    static char name[] = "vorelan-server";
    static char* argv[] = {name, nullptr};
    Platform.Start(argc, argv, false, "vorelan-server");
    Form = std::make_unique<TArticles_Form>(&Platform.Udp(), Platform.Timers());
    std::string reason;
    ASSERT_TRUE(Form->FormCreate(reason)) << reason;
  }
  void TearDown() override {
    Form.reset();
    close(StopPipe[0]);
    close(StopPipe[1]);
  }

  // What SIGTERM's handler does.
  void Stop() { ASSERT_EQ(write(StopPipe[1], "x", 1), 1); }

  // Runs the loop with windows; Steps runs once it is going. A loop still
  // running after 20 s is ended with 99, so a stop that does not stop fails
  // the test instead of hanging it.
  int Serve(const std::function<void()>& Steps) {
    QTimer::singleShot(0, Steps);
    QTimer::singleShot(20000, [] { QCoreApplication::exit(99); });
    return vorelan::Serve(Platform, *Form, false, StopPipe[0]);
  }

  static QWidget* Window(const char* Name) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->objectName() == Name) return w;
    }
    return nullptr;
  }

  // A request and its reply, the event loop running while the reply comes.
  std::string Ask(testing::TUdpPeer& Peer, const std::string& Request) {
    std::string reply;
    EXPECT_TRUE(Peer.SendTo(Port, Request));
    EXPECT_TRUE(ProcessEventsUntil([&] { return Peer.Receive(reply, 0); }, 5000)) << Request;
    return reply;
  }

  testing::TTempDir Dir{testing::TDirUse::AsCurrent};
  uint16_t Port = 0;
  int StopPipe[2] = {-1, -1};
  TQtServerPlatform Platform;
  std::unique_ptr<TArticles_Form> Form;
};

// Clicking shows the trace window; the trace window refuses to close (it only
// hides), which must not cancel the stop.
TEST_F(ServerLoopTest, AStopSignalAfterAClickEndsTheProgram) {
  const int status = Serve([&] {
    QWidget* main = Window("Articles_Form");
    ASSERT_NE(main, nullptr);
    main->findChild<QPushButton*>("TraceButton")->click();
    main->findChild<QPushButton*>("Button3")->click();
    ASSERT_TRUE(Window("Trace_Form")->isVisible());
    Stop();
  });
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(Form->CatalogueSavedAtClose());
}

TEST_F(ServerLoopTest, AnErrorBoxWaitsForTheOperatorWhileClientsAreAnswered) {
  // What the program gives the message log with windows.
  M->SetErrorBoxHook([this](const std::string& Text) { Platform.ShowError(Text); });
  testing::TUdpPeer peer;
  const int status = Serve([&] {
    EXPECT_EQ(Ask(peer, "FOO;x"), "FOO;");
    ASSERT_NE(Platform.ErrorBox(), nullptr);
    TQtErrorBox& box = *Platform.ErrorBox();
    ASSERT_TRUE(box.Visible());
    EXPECT_EQ(box.Text(), "Vorelan_Server.onReceiveArticles : Id non reconnu : FOO");

    // The box is still open: the clients are answered all the same.
    EXPECT_EQ(Ask(peer, "test;"), "test;ok");
    EXPECT_EQ(Ask(peer, "UPDATEARTICLE;3400930000002;EFFERALGAN 1G CPR;1;2;2;;"),
              "UPDATEARTICLE;ok");
    const std::string statusLine =
        Window("Articles_Form")->findChild<QLabel*>("Status_Label")->text().toStdString();
    // The articles are counted, and the line's last write follows, at the
    // checkpoints and each minute: the change is in the log for now.
    EXPECT_NE(statusLine.find("1 article · 1 client"), std::string::npos) << statusLine;
    EXPECT_NE(statusLine.find("dernier enregistrement : aucun"), std::string::npos) << statusLine;

    // A second error while the box is open: one box, the newest text, and
    // how many came since the operator last looked.
    EXPECT_EQ(Ask(peer, "BAR;x"), "BAR;");
    EXPECT_TRUE(box.Visible());
    EXPECT_EQ(box.Pending(), 2);
    EXPECT_NE(box.Text().find("Id non reconnu : BAR"), std::string::npos) << box.Text();
    box.Acknowledge();
    EXPECT_FALSE(box.Visible());
    EXPECT_EQ(box.Pending(), 0);
    Stop();
  });
  M->SetErrorBoxHook(nullptr);
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace vorelan
