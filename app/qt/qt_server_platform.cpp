/*
 * Adds windows to the Qt Core platform: the base class's Start calls MakeApplication here, and the
 * two views then mirror form models that must outlive them.
 */
#include "app/qt/qt_server_platform.h"

#include <QApplication>

#include "app/server/vorelan_server_unit.h"
#include "platform/qt/qt_message_box.h"

namespace vorelan {

TQtServerPlatform::TQtServerPlatform() = default;

// Runs before the base class destroys the QApplication, which no widget may outlive.
TQtServerPlatform::~TQtServerPlatform() { CloseWindows(); }

std::unique_ptr<QCoreApplication> TQtServerPlatform::MakeApplication(int& argc, char** argv,
                                                                     bool AHeadless) {
  // A QApplication needs a display; a QCoreApplication starts without one.
  if (AHeadless) return TQtCoreServerPlatform::MakeApplication(argc, argv, AHeadless);
  return std::make_unique<QApplication>(argc, argv);
}

void TQtServerPlatform::ShowError(const std::string& AText) {
  if (!fErrorBox) fErrorBox = std::make_unique<TQtErrorBox>();
  fErrorBox->Show(AText);
}

void TQtServerPlatform::ShowFatal(const std::string& AText) { ShowQtMessageBox(AText); }

void TQtServerPlatform::ShowWindows(TArticles_Form& AForm, TTrace_Form& ATrace,
                                    std::function<void()> OnClose) {
  fTraceView = std::make_unique<TTraceFormView>(ATrace);
  fMainView = std::make_unique<TArticlesFormView>(AForm.Controls(), &ATrace);
  // Set before the window shows, since closeEvent skips an empty OnClose and merely closes the
  // window.
  fMainView->OnClose = std::move(OnClose);
  fMainView->show();
  fMainView->activateWindow();
}

// Resetting an empty pointer does nothing, so the destructor can repeat an earlier call.
void TQtServerPlatform::CloseWindows() {
  fMainView.reset();
  fTraceView.reset();
}

}  // namespace vorelan
