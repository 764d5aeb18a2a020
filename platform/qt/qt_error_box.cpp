/*
 * Reuses one non-modal box for successive errors: Show counts the error and rewrites the text, and
 * the box's finished signal sets the count back to zero.
 */
#include "platform/qt/qt_error_box.h"

#include <QCoreApplication>

#include "platform/qt/qt_control_views.h"

namespace vorelan {

TQtErrorBox::TQtErrorBox()
    : fBox(std::make_unique<QMessageBox>(QMessageBox::Warning, QCoreApplication::applicationName(),
                                         QString(), QMessageBox::Ok)) {
  fBox->setModal(false);
  fBox->setWindowModality(Qt::NonModal);
  // OK (or closing the box) only hides it: it is shown again at the next error.
  QObject::connect(fBox.get(), &QMessageBox::finished, fBox.get(), [this] { fPending = 0; });
}

TQtErrorBox::~TQtErrorBox() = default;

void TQtErrorBox::Show(const std::string& AText) {
  ++fPending;
  QString text = ToQString(AText);
  // The first error shows alone; a second makes fPending 2 and adds the count, itself included.
  if (fPending > 1) {
    text += QString("\n\n(%1 erreurs depuis la dernière confirmation ; la trace les garde toutes)")
                .arg(fPending);
  }
  fBox->setText(text);
  if (!fBox->isVisible()) fBox->show();
  fBox->raise();
}

bool TQtErrorBox::Visible() const { return fBox->isVisible(); }

std::string TQtErrorBox::Text() const { return fBox->text().toStdString(); }

// Goes through the real button, so finished fires and the constructor's lambda resets fPending.
void TQtErrorBox::Acknowledge() { fBox->button(QMessageBox::Ok)->click(); }

}  // namespace vorelan
