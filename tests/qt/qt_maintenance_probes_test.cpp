// The server with its Qt windows on a virtual display (Xvfb; Qt's offscreen
// platform where there is none), on a catalogue of 20,000 articles (or
// VORELAN_PROBE_ARTICLES): while each maintenance button runs, a client's
// probes ("test;") are all answered. Each run's length and the worst wait of
// a probe during it are printed, not judged.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <QGuiApplication>
#include <QPushButton>

#include "app/qt/articles_form_view.h"
#include "app/qt/trace_form_view.h"
#include "app/server/vorelan_server_unit.h"
#include "app/views/trace_form.h"
#include "log/ltrace_unit.h"
#include "platform/qt/qt_timer.h"
#include "platform/qt/qt_udp_component.h"
#include "tests/qt/qt_app.h"
#include "tests/support/catalogue_generator.h"
#include "tests/support/maintenance_probe_checks.h"
#include "tests/support/temp_dir.h"
#include "tests/support/virtual_display.h"

namespace vorelan {
namespace {

int ArticleCount() {
  const char* count = std::getenv("VORELAN_PROBE_ARTICLES");
  return count != nullptr && std::atoi(count) > 0 ? std::atoi(count) : 20000;
}

TEST(QtMaintenanceProbes, EveryProbeIsAnsweredWhileEachButtonRuns) {
  // The display must be there before the application is made.
  static testing::TVirtualDisplay display;
  if (display.Ready()) {
    setenv("DISPLAY", display.Name().c_str(), 1);
    qputenv("QT_QPA_PLATFORM", "xcb");
  } else {
    std::printf("no virtual display: on Qt's offscreen platform\n");
  }
  testing::App();
  std::printf("on Qt's %s platform\n", qPrintable(QGuiApplication::platformName()));

  testing::TTempDir dir(testing::TDirUse::AsCurrent);
  std::filesystem::create_directories(dir / "Data");
  testing::WriteWholeFile(dir / "Data" / "Parametres.ini", "[general]\r\nArticlesServerPort=0\r\n");
  ASSERT_TRUE(testing::TCatalogueGenerator().WriteFile((dir / "Data" / "Articles.xml").string(),
                                                       ArticleCount()));

  TQtTimerFactory timers;
  TQtUDPComponent udp;
  TArticles_Form form(&udp, timers);
  std::string reason;
  ASSERT_TRUE(form.FormCreate(reason)) << reason;
  TTrace_Form trace;
  M->SetTraceMemo(&trace.Trace_Memo);
  {
    TTraceFormView traceView(trace);
    TArticlesFormView view(form.Controls(), &trace);
    view.ConfirmCheck = [](QWidget*) { return true; };
    view.show();
    const auto press = [&](const char* Caption) {
      for (QPushButton* button : view.findChildren<QPushButton*>()) {
        if (button->text() == Caption) return button->click();
      }
      ADD_FAILURE() << "no button " << Caption;
    };
    const auto turnUntil = [](const auto& Done, int Ms) {
      return testing::ProcessEventsUntil(Done, Ms);
    };
    testing::ExpectEveryProbeAnswered(
        testing::PressEachButton(form, udp.LocalPort(), press, turnUntil));
  }
  M->SetTraceMemo(nullptr);
  form.FormClose();
  EXPECT_TRUE(form.CatalogueSavedAtClose()) << form.CloseProblem();
}

}  // namespace
}  // namespace vorelan
