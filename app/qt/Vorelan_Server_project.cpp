// vorelan-server: the program entry. Reads the options, takes the data
// directory's lock, starts the main window (with or without its windows) and
// runs the event loop until the window closes or SIGINT/SIGTERM arrives;
// either way the catalogue is saved before the process ends.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include <QApplication>
#include <QCoreApplication>
#include <QSocketNotifier>

#include "app/data_dir_lock.h"
#include "app/qt/articles_form_view.h"
#include "app/qt/trace_form_view.h"
#include "app/trace_form.h"
#include "app/vorelan_server_maintenance_run.h"
#include "app/vorelan_server_unit.h"
#include "log/ltrace_unit.h"
#include "platform/application.h"
#include "platform/qt/qt_message_box.h"
#include "platform/qt/qt_timer.h"
#include "platform/qt/qt_udp_component.h"
#include "vorelan_version.h"

namespace vorelan {
namespace {

// The port --init writes into a new settings file.
constexpr int kInitialPort = 47100;

constexpr const char* kUsage =
    "Usage: vorelan-server [--headless]\n"
    "       vorelan-server --init\n"
    "       vorelan-server --maintenance check|listing|stock|stats\n"
    "       vorelan-server --help | --version\n"
    "\n"
    "Serves the article catalogue ./Data/Articles.xml over UDP on the port set in\n"
    "./Data/Parametres.ini (section [general], key ArticlesServerPort). Works in the\n"
    "current directory: reads ./Data/, writes ./Data/Articles.xml and ./trace.txt.\n"
    "\n"
    "Options:\n"
    "  --headless       open no window (also the default when there is no display);\n"
    "                   errors are printed on stderr and never wait\n"
    "  --init           create ./Data/ with Parametres.ini (port 47100) and an empty\n"
    "                   catalogue where they are absent, then exit\n"
    "  --maintenance M  run one maintenance operation on ./Data and exit\n"
    "                   (check, listing, stock or stats)\n"
    "  --help           show this help and exit\n"
    "  --version        show the version and exit\n"
    "\n"
    "SIGINT or SIGTERM saves the catalogue and exits with status 0.\n";

struct TOptions {
  bool Headless = false;
  bool Init = false;
  bool Help = false;
  bool Version = false;
  std::optional<std::string> Maintenance;
  std::string Error;  // not empty when the command line is wrong
};

TOptions ParseOptions(int argc, char** argv) {
  TOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--headless") {
      options.Headless = true;
    } else if (arg == "--init") {
      options.Init = true;
    } else if (arg == "--help" || arg == "-h") {
      options.Help = true;
    } else if (arg == "--version") {
      options.Version = true;
    } else if (arg == "--maintenance" || arg.rfind("--maintenance=", 0) == 0) {
      std::string mode;
      if (arg == "--maintenance") {
        if (i + 1 >= argc) {
          options.Error = "--maintenance needs one of " + MaintenanceModeNames();
          break;
        }
        mode = argv[++i];
      } else {
        mode = arg.substr(std::strlen("--maintenance="));
      }
      if (!IsMaintenanceMode(mode)) {
        options.Error = "unknown maintenance operation '" + mode + "' (expected " +
                        MaintenanceModeNames() + ")";
        break;
      }
      options.Maintenance = mode;
    } else {
      options.Error = "unknown option '" + arg + "'";
      break;
    }
  }
  return options;
}

bool HasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

// Creates what a new installation needs, leaving every existing file alone.
int RunInit() {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::create_directories(CONST_DATA_DIRNAME, error);
  if (error) {
    std::fprintf(stderr, "vorelan-server: cannot create %s: %s\n", CONST_DATA_DIRNAME,
                 error.message().c_str());
    return 1;
  }
  struct TNewFile {
    const char* Name;
    std::string Content;
  };
  const TNewFile files[] = {
      {CONST_PARAMETRE_FILENAME,
       "[general]\r\nArticlesServerPort=" + std::to_string(kInitialPort) + "\r\n"},
      {CONST_ARTICLES_XML_FILENAME,
       "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<catalogue>\r\n  <articles/>\r\n"
       "</catalogue>\r\n"},
  };
  for (const TNewFile& file : files) {
    if (fs::exists(file.Name, error)) {
      std::printf("%s already exists, left unchanged\n", file.Name);
      continue;
    }
    std::ofstream out(file.Name, std::ios::binary);
    out << file.Content;
    out.close();
    if (!out) {
      std::fprintf(stderr, "vorelan-server: cannot write %s\n", file.Name);
      return 1;
    }
    std::printf("created %s\n", file.Name);
  }
  return 0;
}

// SIGINT and SIGTERM only write a byte here; the event loop reads it and does
// the save, so nothing unsafe runs inside the signal handler.
int gSignalPipe[2] = {-1, -1};

void OnStopSignal(int) {
  const int savedErrno = errno;
  const char byte = 1;
  [[maybe_unused]] ssize_t written = write(gSignalPipe[1], &byte, 1);
  errno = savedErrno;
}

bool InstallStopSignals() {
  if (pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  return sigaction(SIGINT, &action, nullptr) == 0 && sigaction(SIGTERM, &action, nullptr) == 0;
}

int RunServer(int argc, char** argv, bool headless) {
  TDataDirLock lock;
  std::string reason;
  if (!LockDataDirectory(lock, CONST_DATA_DIRNAME, CONST_ARTICLES_XML_FILENAME, reason)) {
    std::fprintf(stderr, "vorelan-server: %s\n", reason.c_str());
    return 1;
  }
  if (!InstallStopSignals()) {
    std::fprintf(stderr, "vorelan-server: cannot install the signal handlers: %s\n",
                 std::strerror(errno));
    return 1;
  }

  // Under the GLib event dispatcher the UDP socket's read notifier was seen
  // to stop firing after a few hundred quick request/reply exchanges, and the
  // server then answered nothing more. Qt's own Unix dispatcher does not
  // stall, so the server always uses it.
  qputenv("QT_NO_GLIB", "1");
  std::unique_ptr<QCoreApplication> app;
  if (headless) {
    app = std::make_unique<QCoreApplication>(argc, argv);
  } else {
    app = std::make_unique<QApplication>(argc, argv);
    // With windows an error waits for the operator in a modal box; headless
    // the message log prints it on stderr and goes on.
    M->SetErrorBoxHook(ShowQtMessageBox);
  }
  const std::string title = TApplication::TitleFromExecutable(argc > 0 ? argv[0] : "");
  app->setApplicationName(QString::fromStdString(title));

  TQtTimerFactory timers;
  TQtUDPComponent udp;
  TArticles_Form form(&udp, timers);
  form.ApplicationTitle = title;
  if (!form.FormCreate(reason)) {
    std::fprintf(stderr, "vorelan-server: %s\n", reason.c_str());
    if (!headless) ShowQtMessageBox(reason);
    M->SetErrorBoxHook(nullptr);
    return 1;
  }

  // The trace starts only now: what start-up reported reached no trace.
  TTrace_Form trace;
  M->SetTraceMemo(&trace.Trace_Memo);

  QSocketNotifier stopNotifier(gSignalPipe[0], QSocketNotifier::Read);
  QObject::connect(&stopNotifier, &QSocketNotifier::activated, [&] {
    char bytes[16];
    while (read(gSignalPipe[0], bytes, sizeof bytes) > 0) {
    }
    form.FormClose();
    QCoreApplication::quit();
  });

  std::unique_ptr<TTraceFormView> traceView;
  std::unique_ptr<TArticlesFormView> mainView;
  if (!headless) {
    traceView = std::make_unique<TTraceFormView>(trace);
    mainView = std::make_unique<TArticlesFormView>(form.Controls, &trace);
    mainView->OnClose = [&form] { form.FormClose(); };
    mainView->show();
    mainView->activateWindow();
  }

  const int status = app->exec();
  form.FormClose();  // already done by a close or a signal; harmless again
  mainView.reset();
  traceView.reset();
  M->SetTraceMemo(nullptr);
  M->SetErrorBoxHook(nullptr);
  return status;
}

}  // namespace
}  // namespace vorelan

int main(int argc, char** argv) {
  using namespace vorelan;
  const TOptions options = ParseOptions(argc, argv);
  if (!options.Error.empty()) {
    std::fprintf(stderr, "vorelan-server: %s\n\n%s", options.Error.c_str(), kUsage);
    return 2;
  }
  if (options.Help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (options.Version) {
    std::printf("vorelan-server %s\n", VORELAN_VERSION);
    return 0;
  }
  if (options.Init) return RunInit();
  if (options.Maintenance) return RunMaintenance(*options.Maintenance, stdout, stderr);
  return RunServer(argc, argv, options.Headless || !HasDisplay());
}
