// vorelan-server: the program entry. Reads the options, moves into the data
// directory, takes its lock, starts the main window (with or without its
// windows) and runs the event loop until the window closes or SIGINT/SIGTERM
// arrives; either way the catalogue is saved before the process ends. Under a
// service manager it reports readiness, stopping and watchdog pings, and its
// stderr lines carry the journal's priority prefixes.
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
#include <QtGlobal>

#include "app/abandoned_temporary_files.h"
#include "app/data_dir_lock.h"
#include "app/qt/server_event_loop.h"
#include "app/vorelan_server_maintenance_run.h"
#include "app/vorelan_server_unit.h"
#include "log/ltrace_unit.h"
#include "platform/application.h"
#include "platform/os/files.h"
#include "platform/os/service_manager.h"
#include "platform/os/stop_requests.h"
#include "platform/qt/qt_error_box.h"
#include "platform/qt/qt_message_box.h"
#include "platform/qt/qt_timer.h"
#include "platform/qt/qt_udp_component.h"
#include "vorelan_version.h"

namespace vorelan {
namespace {

// The port --init writes into a new settings file.
constexpr int kInitialPort = 47100;

constexpr const char* kUsage =
    "Usage: vorelan-server [-C DIR] [--headless]\n"
    "  or:  vorelan-server [-C DIR] --init\n"
    "  or:  vorelan-server [-C DIR] --maintenance check|listing|stock|stats\n"
    "  or:  vorelan-server --help | --version\n"
    "\n"
    "Serves the article catalogue ./Data/Articles.xml over UDP on the port set in\n"
    "./Data/Parametres.ini (section [general], key ArticlesServerPort); the keys\n"
    "ListenAddress (an IPv4 address) and AllowedClients (addresses and a.b.c.d/n\n"
    "ranges, comma-separated) choose where it listens and whom it answers;\n"
    "BackupDays (default 14, 0 for none) how many daily backups of the catalogue\n"
    "are kept in ./Data/Backups/. Works in the current directory, or in DIR with\n"
    "-C: reads ./Data/, writes ./Data/Articles.xml, its backups and ./trace.txt\n"
    "there. SIGINT or SIGTERM saves the catalogue and exits with status 0, as\n"
    "closing the main window does (1 when that save fails).\n"
    "\n"
    "Options:\n"
    "  -C, --data-dir DIR   work in DIR instead of the current directory (the\n"
    "                       server, --init and --maintenance); a missing DIR is\n"
    "                       an error\n"
    "  --headless           open no window (also the default when there is no\n"
    "                       display); errors are printed on stderr, never wait\n"
    "  --init               create ./Data/ with Parametres.ini (port 47100) and an\n"
    "                       empty catalogue where they are absent, then exit\n"
    "  --maintenance M      run one maintenance operation on ./Data and exit\n"
    "                       (check, listing, stock or stats)\n"
    "  --help               show this help and exit\n"
    "  --version            show the version and exit\n"
    "\n"
    "Under systemd:\n"
    "  Started as a Type=notify service, the server reports itself ready once its\n"
    "  port is bound, reports stopping on SIGTERM and pings the watchdog when\n"
    "  WatchdogSec is set. When stderr is the journal, each line printed there\n"
    "  starts with its priority (<3> error, <4> warning, <6> information).\n"
    "\n"
    "Exit status:\n"
    "  0 after a stop by SIGINT, SIGTERM or the main window, and after --init or\n"
    "  --maintenance; 1 when the server or a run cannot start or fails, or when\n"
    "  the catalogue could not be saved at the stop; 2 when the command line is\n"
    "  wrong.\n";

struct TOptions {
  std::optional<std::string> DataDir;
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
    if (arg == "-C" || arg == "--data-dir") {
      if (i + 1 >= argc) {
        options.Error = arg + " needs a directory";
        break;
      }
      options.DataDir = argv[++i];
    } else if (arg.rfind("--data-dir=", 0) == 0) {
      options.DataDir = arg.substr(std::strlen("--data-dir="));
    } else if (arg == "--headless") {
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

// A reason the program cannot go on, on stderr.
void ReportFailure(const std::string& reason) {
  M->PrintOnStderr(TMessenger::TStderrPriority::Error, "vorelan-server: " + reason);
}

// Every file name is relative ("./Data/...", "./trace.txt"), so working in
// another directory is moving into it before anything else.
bool EnterDataDirectory(const std::string& dir) {
  std::string reason;
  if (ChangeWorkingDirectory(dir, reason)) return true;
  ReportFailure("cannot work in the data directory '" + dir + "': " + reason);
  return false;
}

// Qt's own warnings go to stderr with the level Qt gives them, so that the
// journal files them right.
void PrintQtMessage(QtMsgType type, const QMessageLogContext&, const QString& text) {
  using TPriority = TMessenger::TStderrPriority;
  const TPriority priority = type == QtCriticalMsg || type == QtFatalMsg ? TPriority::Error
                             : type == QtWarningMsg                      ? TPriority::Warning
                                                                         : TPriority::Info;
  M->PrintOnStderr(priority, text.toStdString());
}

// Creates what a new installation needs, leaving every existing file alone.
int RunInit() {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::create_directories(CONST_DATA_DIRNAME, error);
  if (error) {
    ReportFailure(std::string("cannot create ") + CONST_DATA_DIRNAME + ": " + error.message());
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
      ReportFailure(std::string("cannot write ") + file.Name);
      return 1;
    }
    std::printf("created %s\n", file.Name);
  }
  return 0;
}

// The Qt application, with windows or without. Qt keeps a reference to argc.
std::unique_ptr<QCoreApplication> CreateApplication(int& argc, char** argv, bool headless) {
  // Under the GLib event dispatcher the UDP socket's read notifier was seen
  // to stop firing after a few hundred quick request/reply exchanges, and the
  // server then answered nothing more. Qt's own Unix dispatcher does not
  // stall, so the server always uses it.
  qputenv("QT_NO_GLIB", "1");
  if (headless) return std::make_unique<QCoreApplication>(argc, argv);
  return std::make_unique<QApplication>(argc, argv);
}

int RunServer(int argc, char** argv, bool headless) {
  TDataDirLock lock;
  std::string reason;
  if (!LockDataDirectory(lock, CONST_DATA_DIRNAME, CONST_ARTICLES_XML_FILENAME, reason)) {
    ReportFailure(reason);
    return 1;
  }
  const std::string leftovers = RemoveAbandonedTemporaryFiles();
  if (!leftovers.empty()) M->Notice(TMessenger::TStderrPriority::Warning, leftovers);
  // SIGINT and SIGTERM only mark a request; the event loop sees it and does
  // the save.
  std::intptr_t stopRequests = 0;
  if (!InstallStopRequests(stopRequests, reason)) {
    ReportFailure("cannot install the signal handlers: " + reason);
    return 1;
  }

  const std::unique_ptr<QCoreApplication> app = CreateApplication(argc, argv, headless);
  const std::string title = TApplication::TitleFromExecutable(argc > 0 ? argv[0] : "");
  app->setApplicationName(QString::fromStdString(title));

  // With windows an error shows in a box that waits for the operator without
  // holding up the clients; headless the message log prints it on stderr.
  std::unique_ptr<TQtErrorBox> errorBox;
  if (!headless) {
    errorBox = std::make_unique<TQtErrorBox>();
    M->SetErrorBoxHook([&errorBox](const std::string& text) { errorBox->Show(text); });
  }

  TQtTimerFactory timers;
  TQtUDPComponent udp;
  TArticles_Form form(&udp, timers);
  form.ApplicationTitle = title;
  int status = 1;
  if (form.FormCreate(reason)) {
    status = ServeOnEventLoop(*app, form, headless, stopRequests);
  } else {
    ReportFailure(reason);
    // The program ends: this one box waits for the operator.
    if (!headless) ShowQtMessageBox(reason);
  }
  M->SetErrorBoxHook(nullptr);
  return status;
}

}  // namespace
}  // namespace vorelan

int main(int argc, char** argv) {
  using namespace vorelan;
  // A file-size limit (ulimit -f) must fail a save as a full disk does
  // (reported, the old file kept), not kill the server.
  FailWritesPastFileSizeLimit();
  if (StderrIsJournalStream()) {
    M->SetStderrPriorityPrefixes(true);
    qInstallMessageHandler(PrintQtMessage);
  }
  const TOptions options = ParseOptions(argc, argv);
  if (!options.Error.empty()) {
    ReportFailure(options.Error + "\n\n" + std::string(kUsage, std::strlen(kUsage) - 1));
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
  if (options.DataDir && !EnterDataDirectory(*options.DataDir)) return 1;
  if (options.Init) return RunInit();
  if (options.Maintenance) return RunMaintenance(*options.Maintenance, stdout, stderr);
  return RunServer(argc, argv, options.Headless || !HasDisplay());
}
