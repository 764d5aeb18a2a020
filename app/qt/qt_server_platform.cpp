#include "app/qt/qt_server_platform.h"

#include <QApplication>
#include <QtGlobal>

#include <cstdlib>

#include "app/vorelan_server_unit.h"
#include "log/ltrace_unit.h"
#include "platform/qt/qt_message_box.h"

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

TQtServerPlatform::TQtServerPlatform() = default;

TQtServerPlatform::~TQtServerPlatform() {
  CloseWindows();
  fStopNotifier.reset();
  fUdp.reset();
}

bool TQtServerPlatform::HasDisplay() const {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

void TQtServerPlatform::Start(int& argc, char** argv, bool AHeadless,
                              const std::string& AProgramName) {
  if (M->StderrPriorityPrefixes()) qInstallMessageHandler(PrintQtMessage);
  if (QCoreApplication::instance() == nullptr) {
    // Under the GLib event dispatcher the UDP socket's read notifier was seen
    // to stop firing after a few hundred quick request/reply exchanges, and
    // the server then answered nothing more. Qt's own Unix dispatcher does
    // not stall, so the server always uses it.
    qputenv("QT_NO_GLIB", "1");
    if (AHeadless) {
      fApplication = std::make_unique<QCoreApplication>(argc, argv);
    } else {
      fApplication = std::make_unique<QApplication>(argc, argv);
    }
  }
  QCoreApplication::setApplicationName(QString::fromStdString(AProgramName));
  fUdp = std::make_unique<TQtUDPComponent>();
}

void TQtServerPlatform::ShowError(const std::string& AText) {
  if (!fErrorBox) fErrorBox = std::make_unique<TQtErrorBox>();
  fErrorBox->Show(AText);
}

void TQtServerPlatform::ShowFatal(const std::string& AText) { ShowQtMessageBox(AText); }

void TQtServerPlatform::ShowWindows(TArticles_Form& AForm, TTrace_Form& ATrace,
                                    std::function<void()> OnClose) {
  fTraceView = std::make_unique<TTraceFormView>(ATrace);
  fMainView = std::make_unique<TArticlesFormView>(AForm.Controls, &ATrace);
  fMainView->OnClose = std::move(OnClose);
  fMainView->show();
  fMainView->activateWindow();
}

void TQtServerPlatform::CloseWindows() {
  fMainView.reset();
  fTraceView.reset();
}

void TQtServerPlatform::WatchStopRequests(std::intptr_t AHandle, std::function<void()> OnStop) {
  fStopNotifier =
      std::make_unique<QSocketNotifier>(static_cast<qintptr>(AHandle), QSocketNotifier::Read);
  QObject::connect(fStopNotifier.get(), &QSocketNotifier::activated,
                   [this, OnStop = std::move(OnStop)] {
                     fStopNotifier->setEnabled(false);
                     OnStop();
                   });
}

int TQtServerPlatform::Run() { return QCoreApplication::exec(); }

// exit(), not quit(): quit() first asks every window to close, and the trace
// window only hides, which would cancel the stop.
void TQtServerPlatform::Exit(int AStatus) { QCoreApplication::exit(AStatus); }

}  // namespace vorelan
