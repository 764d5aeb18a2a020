// What the program needs of the system its server runs on: an event loop with
// its timers and its socket, stop requests delivered on that loop, and, with
// windows, the two windows and the operator's message boxes. The program
// (app/program/) is written against this alone; app/qt/ provides it with Qt,
// app/win32/ with Win32.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/program/start_failure.h"
#include "app/program/system_commands.h"
#include "platform/timer.h"
#include "platform/udp.h"

namespace vorelan {

class TArticles_Form;
class TTrace_Form;

class TServerPlatform {
 public:
  virtual ~TServerPlatform() = default;

  // Whether windows can be shown here (a display is there).
  virtual bool HasDisplay() const = 0;
  // Whether this program has windows at all; one without hands over to the
  // windowed program when windows are asked for.
  virtual bool HasWindows() const = 0;
  // The system's own commands (the Windows service, the stop of the running
  // servers), or null where there are none.
  virtual TSystemCommands* SystemCommands() { return nullptr; }
  // Prepares the event loop, with windows or without; called once, before
  // anything else below. AProgramName names the program in message boxes.
  virtual void Start(int& argc, char** argv, bool AHeadless, const std::string& AProgramName) = 0;

  // The loop's timers and its UDP socket; valid once started.
  virtual TTimerFactory& Timers() = 0;
  virtual TLUDPComponent& Udp() = 0;

  // With windows: shows an error to the operator and returns at once (one
  // box with the newest error until acknowledged).
  virtual void ShowError(const std::string& AText) = 0;
  // With windows: shows why the server cannot start and waits for the
  // operator, the last thing before the program ends.
  virtual void ShowFatal(const std::string& AText) = 0;
  // With windows, started or not yet: shows why the server cannot start and
  // waits for the operator. By default only what the catalogue's start
  // found, in ShowFatal; the rest is on stderr alone.
  virtual void ShowStartFailure(const TStartFailure& AFailure) {
    if (FoundByTheCatalogueStart(AFailure.Kind)) ShowFatal(AFailure.Reason);
  }
  // With windows, before Start: asks the server that holds ADataDir already
  // to bring its main window to the front. True when one did; none can by
  // default.
  virtual bool RaiseRunningServer(const std::string& /*ADataDir*/) { return false; }
  // With windows: shows the main window of AForm and the trace window. The
  // main window's close runs OnClose.
  virtual void ShowWindows(TArticles_Form& AForm, TTrace_Form& ATrace,
                           std::function<void()> OnClose) = 0;
  // Takes the windows down (before the models they show go away).
  virtual void CloseWindows() = 0;

  // Runs OnStop on the loop once AHandle (from InstallStopRequests) is ready.
  virtual void WatchStopRequests(std::intptr_t AHandle, std::function<void()> OnStop) = 0;
  // Runs the loop until Exit; answers Exit's status.
  virtual int Run() = 0;
  // Ends Run with AStatus, whatever windows are open.
  virtual void Exit(int AStatus) = 0;
};

}  // namespace vorelan
