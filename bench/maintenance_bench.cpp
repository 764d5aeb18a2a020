// How long each maintenance button takes on a generated catalogue, and what a
// client meanwhile waits: each button first in one go without windows (as
// `vorelan-server --maintenance` runs it: the floor), then pressed in the
// server's Qt windows on a virtual display (Xvfb; Qt's offscreen platform
// where there is none) while a client probes the server with "test;". It
// prints, per button, the floor, the windowed run, their ratio, and the
// probes sent from the press until the window had shown everything, with the
// worst wait among them.
//
//   maintenance_bench [--articles N]     (100,000 by default)
//
// The figures are measured in the same run on a shared machine: compare the
// ratios and the waits, not the milliseconds of another run.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>

#include "app/qt/articles_form_view.h"
#include "app/qt/trace_form_view.h"
#include "app/server/vorelan_server_unit.h"
#include "app/views/trace_form.h"
#include "log/ltrace_unit.h"
#include "platform/inert_timer.h"
#include "platform/qt/qt_timer.h"
#include "platform/qt/qt_udp_component.h"
#include "tests/support/catalogue_generator.h"
#include "tests/support/maintenance_probe_runs.h"
#include "tests/support/temp_dir.h"
#include "tests/support/virtual_display.h"

namespace vorelan {
namespace {

namespace fs = std::filesystem;

// A data folder of its own for one run, the generated catalogue copied in.
void MakeDataDir(const fs::path& ADir, const fs::path& ACatalogue) {
  fs::create_directories(ADir / "Data");
  testing::WriteWholeFile(ADir / "Data" / "Parametres.ini",
                          "[general]\r\nArticlesServerPort=0\r\n");
  fs::copy_file(ACatalogue, ADir / "Data" / "Articles.xml");
}

// The button's work in one go, on a window without views or loop, as the
// command line runs it; its milliseconds.
long long InOneGo(const fs::path& ADir, const testing::TMaintenanceButton& AButton) {
  const fs::path previous = fs::current_path();
  fs::current_path(ADir);
  long long ms = -1;
  {
    TInertTimerFactory timers;
    TArticles_Form form(nullptr, timers);
    std::string reason;
    if (form.LoadCatalogue(reason)) {
      TTrace_Form trace;
      M->SetTraceMemo(&trace.Trace_Memo);
      const long long start = testing::SteadyMs();
      const std::string caption = AButton.Caption;
      if (caption == "Check Base ET CORRIGE") form.CheckBaseAndCorrige_ButtonClick();
      if (caption == "Listing Articles") form.Button3Click();
      if (caption == "Stock") form.Button4Click();
      if (caption == "Button1") form.Button1Click();
      ms = testing::SteadyMs() - start;
      M->SetTraceMemo(nullptr);
      form.FormClose();
      form.LeaveCatalogueToExit();
    } else {
      std::fprintf(stderr, "maintenance_bench: %s\n", reason.c_str());
    }
  }
  fs::current_path(previous);
  return ms;
}

int Main(int argc, char** argv) {
  int articles = 100000;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--articles") == 0 && i + 1 < argc) {
      articles = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: maintenance_bench [--articles N]\n");
      return 2;
    }
  }
  testing::TVirtualDisplay display;
  if (display.Ready()) {
    setenv("DISPLAY", display.Name().c_str(), 1);
    qputenv("QT_QPA_PLATFORM", "xcb");
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  testing::TTempDir work;
  const fs::path catalogue = work / "Articles.xml";
  if (!testing::TCatalogueGenerator().WriteFile(catalogue.string(), articles)) return 1;

  std::vector<long long> floors;
  for (const testing::TMaintenanceButton& button : testing::CONST_MAINTENANCE_BUTTONS) {
    const fs::path dir = work / ("one-go-" + std::to_string(floors.size()));
    MakeDataDir(dir, catalogue);
    floors.push_back(InOneGo(dir, button));
  }

  const fs::path dir = work / "windows";
  MakeDataDir(dir, catalogue);
  fs::current_path(dir);
  TQtTimerFactory timers;
  TQtUDPComponent udp;
  TArticles_Form form(&udp, timers);
  std::string reason;
  if (!form.FormCreate(reason)) {
    std::fprintf(stderr, "maintenance_bench: %s\n", reason.c_str());
    return 1;
  }
  TTrace_Form trace;
  M->SetTraceMemo(&trace.Trace_Memo);
  std::vector<testing::TButtonRun> runs;
  {
    TTraceFormView traceView(trace);
    TArticlesFormView view(form.Controls(), &trace);
    view.ConfirmCheck = [](QWidget*) { return true; };
    view.show();
    const auto press = [&](const char* Caption) {
      for (QPushButton* button : view.findChildren<QPushButton*>()) {
        if (button->text() == Caption) return button->click();
      }
    };
    const auto turnUntil = [](const auto& Done, int Ms) {
      QElapsedTimer clock;
      clock.start();
      while (!Done()) {
        if (clock.elapsed() > Ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      }
      return true;
    };
    runs = testing::PressEachButton(form, udp.LocalPort(), press, turnUntil);
  }
  M->SetTraceMemo(nullptr);
  form.FormClose();
  form.LeaveCatalogueToExit();
  fs::current_path(work.Path());

  std::printf("\n%d articles, windows on Qt's %s platform\n", articles,
              qPrintable(QApplication::platformName()));
  std::printf("%-22s %10s %10s %7s %8s %9s %12s\n", "button", "one go ms", "window ms", "ratio",
              "probes", "answered", "worst wait");
  for (size_t i = 0; i < runs.size(); ++i) {
    const testing::TButtonRun& run = runs[i];
    int answered = 0;
    for (const testing::TProbe& probe : run.During) answered += probe.Answered;
    std::printf(
        "%-22s %10lld %10lld %7.2f %8zu %9d %9lld ms\n", run.Caption.c_str(), floors[i], run.RunMs,
        floors[i] > 0 ? static_cast<double>(run.RunMs) / static_cast<double>(floors[i]) : 0.0,
        run.During.size(), answered, testing::TProbeSender::WorstDelayMs(run.During));
  }
  return 0;
}

}  // namespace
}  // namespace vorelan

int main(int argc, char** argv) { return vorelan::Main(argc, argv); }
