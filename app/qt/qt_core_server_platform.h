// The server's platform on Qt Core and Qt Network alone: the event loop of a
// QCoreApplication, its timers and UDP socket, and the stop requests watched
// by a socket notifier. It has no windows: the program without a desktop.
#pragma once

#include <QCoreApplication>
#include <QSocketNotifier>

#include <memory>

#include "app/program/server_platform.h"
#include "platform/qt/qt_timer.h"
#include "platform/qt/qt_udp_component.h"

namespace vorelan {

class TQtCoreServerPlatform : public TServerPlatform {
 public:
  TQtCoreServerPlatform();
  ~TQtCoreServerPlatform() override;

  // A display: DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM is set.
  bool HasDisplay() const override;
  bool HasWindows() const override { return false; }
  // Makes the Qt application, unless one exists already (the tests make
  // their own).
  void Start(int& argc, char** argv, bool AHeadless, const std::string& AProgramName) override;
  TTimerFactory& Timers() override { return fTimers; }
  TLUDPComponent& Udp() override { return *fUdp; }
  // Without windows there is nothing to show: the message log prints errors
  // on stderr.
  void ShowError(const std::string&) override {}
  void ShowFatal(const std::string&) override {}
  void ShowWindows(TArticles_Form&, TTrace_Form&, std::function<void()>) override {}
  void CloseWindows() override {}
  void WatchStopRequests(std::intptr_t AHandle, std::function<void()> OnStop) override;
  int Run() override;
  void Exit(int AStatus) override;

 protected:
  // The application the loop runs on; the windowed platform makes a
  // QApplication instead.
  virtual std::unique_ptr<QCoreApplication> MakeApplication(int& argc, char** argv, bool AHeadless);

 private:
  std::unique_ptr<QCoreApplication> fApplication;
  TQtTimerFactory fTimers;
  std::unique_ptr<TQtUDPComponent> fUdp;
  std::unique_ptr<QSocketNotifier> fStopNotifier;
};

}  // namespace vorelan
