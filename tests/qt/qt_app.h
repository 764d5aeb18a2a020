// One QApplication for a test program, on Qt's offscreen platform unless the
// environment chooses another, created on first use (listing the tests needs
// none).
#pragma once

#include <QApplication>
#include <QElapsedTimer>

namespace vorelan::testing {

inline QApplication& App() {
  static int argc = 1;
  static char name[] = "vorelan-qt-test";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(argc, argv);
  return app;
}

// Runs the event loop until `done` holds or `ms` pass; true when it held.
template <class Pred>
bool ProcessEventsUntil(Pred done, int ms = 2000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

}  // namespace vorelan::testing
