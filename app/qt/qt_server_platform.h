// The server's platform on Qt: Qt's event loop (with windows, or a core
// application headless), its timers and UDP socket, the stop requests
// watched by a socket notifier, and the two windows and the message boxes.
#pragma once

#include <QCoreApplication>
#include <QSocketNotifier>

#include <memory>

#include "app/program/server_platform.h"
#include "app/qt/articles_form_view.h"
#include "app/qt/trace_form_view.h"
#include "platform/qt/qt_error_box.h"
#include "platform/qt/qt_timer.h"
#include "platform/qt/qt_udp_component.h"

namespace vorelan {

class TQtServerPlatform : public TServerPlatform {
 public:
  TQtServerPlatform();
  ~TQtServerPlatform() override;

  // A display: DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM is set.
  bool HasDisplay() const override;
  // Makes the Qt application, unless one exists already (the tests make
  // their own); with windows, a QApplication.
  void Start(int& argc, char** argv, bool AHeadless, const std::string& AProgramName) override;
  TTimerFactory& Timers() override { return fTimers; }
  TLUDPComponent& Udp() override { return *fUdp; }
  void ShowError(const std::string& AText) override;
  void ShowFatal(const std::string& AText) override;
  void ShowWindows(TArticles_Form& AForm, TTrace_Form& ATrace,
                   std::function<void()> OnClose) override;
  void CloseWindows() override;
  void WatchStopRequests(std::intptr_t AHandle, std::function<void()> OnStop) override;
  int Run() override;
  void Exit(int AStatus) override;

  // For tests: the error box (null until the first error) and the windows.
  TQtErrorBox* ErrorBox() const { return fErrorBox.get(); }
  TArticlesFormView* MainView() const { return fMainView.get(); }

 private:
  std::unique_ptr<QCoreApplication> fApplication;
  TQtTimerFactory fTimers;
  std::unique_ptr<TQtUDPComponent> fUdp;
  std::unique_ptr<TQtErrorBox> fErrorBox;
  std::unique_ptr<QSocketNotifier> fStopNotifier;
  std::unique_ptr<TTraceFormView> fTraceView;
  std::unique_ptr<TArticlesFormView> fMainView;
};

}  // namespace vorelan
