// The server's platform on Win32: the message loop of the hidden event window
// with its timers and UDP socket, the stop requests (the console's control
// events, the service manager's stop, another process's request, the end of
// the session) delivered as its messages, the visible windows through their
// hook (win32_windows.h) when there are any, with the sign a second start
// finds them by, the boxes of the start-up failures, and the Windows
// program's own commands (the service, --stop).
#pragma once

#include <memory>

#include "app/program/server_platform.h"
#include "app/win32/running_server_sign.h"
#include "app/win32/win32_system_commands.h"
#include "app/win32/win32_windows.h"
#include "platform/win32/win32_event_window.h"
#include "platform/win32/win32_timer.h"
#include "platform/win32/win32_udp_component.h"

namespace vorelan {

class TWin32ServerPlatform : public TServerPlatform {
 public:
  TWin32ServerPlatform();
  ~TWin32ServerPlatform() override;

  // Windows can be shown: this build has them, the session has a desktop
  // the user sees (not a service's), and a window can be made on it (not
  // under Wine without an X display).
  bool HasDisplay() const override;
  // The one program has the windows whenever this build holds them.
  bool HasWindows() const override;
  TSystemCommands* SystemCommands() override { return &fCommands; }
  void Start(int& argc, char** argv, bool AHeadless, const std::string& AProgramName) override;
  TTimerFactory& Timers() override { return *fTimers; }
  TLUDPComponent& Udp() override { return *fUdp; }
  void ShowError(const std::string& AText) override;
  void ShowFatal(const std::string& AText) override;
  // Every kind, in the operator's words and language, with full paths.
  void ShowStartFailure(const TStartFailure& AFailure) override;
  bool RaiseRunningServer(const std::string& ADataDir) override;
  void ShowWindows(TArticles_Form& AForm, TTrace_Form& ATrace,
                   std::function<void()> OnClose) override;
  void CloseWindows() override;
  void WatchStopRequests(std::intptr_t AHandle, std::function<void()> OnStop) override;
  int Run() override;
  void Exit(int AStatus) override;

 private:
  std::unique_ptr<TWin32EventWindow> fEvents;
  std::unique_ptr<TWin32TimerFactory> fTimers;
  std::unique_ptr<TWin32UDPComponent> fUdp;
  std::unique_ptr<TWin32Windows> fWindows;
  std::unique_ptr<TWin32RunningServerSign> fSign;
  TWin32SystemCommands fCommands;
  std::string fTitle;
  int fStatus = 0;
};

}  // namespace vorelan
