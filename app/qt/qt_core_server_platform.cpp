#include "app/qt/qt_core_server_platform.h"

#include <QtGlobal>

#include <cstdlib>

#include "log/ltrace_unit.h"

namespace vorelan {

namespace {

// Qt's own warnings go to stderr with the level Qt gives them, so that the
// journal files them right.
void PrintQtMessage(QtMsgType type, const QMessageLogContext&, const QString& text) {
  using TPriority = TMessenger::TStderrPriority;
  const TPriority priority = type == QtCriticalMsg || type == QtFatalMsg ? TPriority::Error
                             : type == QtWarningMsg                      ? TPriority::Warning
                                                                         : TPriority::Info;
  M->PrintOnStderr(priority, text.toStdString());
}

}  // namespace

TQtCoreServerPlatform::TQtCoreServerPlatform() = default;

TQtCoreServerPlatform::~TQtCoreServerPlatform() {
  fStopNotifier.reset();
  fUdp.reset();
}

bool TQtCoreServerPlatform::HasDisplay() const {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

void TQtCoreServerPlatform::Start(int& argc, char** argv, bool AHeadless,
                                  const std::string& AProgramName) {
  if (M->StderrPriorityPrefixes()) qInstallMessageHandler(PrintQtMessage);
  if (QCoreApplication::instance() == nullptr) {
    // Under the GLib event dispatcher the UDP socket's read notifier was seen
    // to stop firing after a few hundred quick request/reply exchanges, and
    // the server then answered nothing more. Qt's own Unix dispatcher does
    // not stall, so the server always uses it.
    qputenv("QT_NO_GLIB", "1");
    fApplication = MakeApplication(argc, argv, AHeadless);
  }
  QCoreApplication::setApplicationName(QString::fromStdString(AProgramName));
  fUdp = std::make_unique<TQtUDPComponent>();
}

std::unique_ptr<QCoreApplication> TQtCoreServerPlatform::MakeApplication(int& argc, char** argv,
                                                                         bool) {
  return std::make_unique<QCoreApplication>(argc, argv);
}

void TQtCoreServerPlatform::WatchStopRequests(std::intptr_t AHandle, std::function<void()> OnStop) {
  fStopNotifier =
      std::make_unique<QSocketNotifier>(static_cast<qintptr>(AHandle), QSocketNotifier::Read);
  QObject::connect(fStopNotifier.get(), &QSocketNotifier::activated,
                   [this, OnStop = std::move(OnStop)] {
                     fStopNotifier->setEnabled(false);
                     OnStop();
                   });
}

int TQtCoreServerPlatform::Run() { return QCoreApplication::exec(); }

// exit(), not quit(): quit() first asks every window to close, and the trace
// window only hides, which would cancel the stop.
void TQtCoreServerPlatform::Exit(int AStatus) { QCoreApplication::exit(AStatus); }

}  // namespace vorelan
