/*
 * Picks a modal box or stderr by the kind of application object that is running.
 */
#include "platform/qt/qt_message_box.h"

#include <QApplication>
#include <QMessageBox>

#include "platform/message_box.h"
#include "platform/qt/qt_control_views.h"

namespace vorelan {

void ShowQtMessageBox(const std::string& text) {
  // The cast gives null for a plain QCoreApplication as well as for none; a QMessageBox needs a
  // QApplication.
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
    ShowMessageOnStderr(text);
    return;
  }
  QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(), ToQString(text),
                  QMessageBox::Ok);
  box.exec();
}

}  // namespace vorelan
