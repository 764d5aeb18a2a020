// A virtual X display (Xvfb) for the tests that run a program with its real
// windows, and xdotool to play the operator on it: find a window, click in it.
#pragma once

#include <sys/types.h>

#include <string>

namespace vorelan::testing {

class TVirtualDisplay {
 public:
  // Starts Xvfb on the first free display number from 90; Ready() tells
  // whether it runs (Xvfb or xdotool may be missing).
  TVirtualDisplay();
  // Stops Xvfb by its process id.
  ~TVirtualDisplay();
  TVirtualDisplay(const TVirtualDisplay&) = delete;
  TVirtualDisplay& operator=(const TVirtualDisplay&) = delete;

  bool Ready() const { return fPid > 0; }
  // ":90" and the like: what DISPLAY must say.
  const std::string& Name() const { return fName; }

  // The id of the first window whose title is exactly Title, waiting at
  // most TimeoutMs for it to appear; "" when none.
  std::string FindWindow(const std::string& Title, int TimeoutMs = 5000) const;
  // A left click at X,Y inside the window (its client area's coordinates).
  void Click(const std::string& WindowId, int X, int Y) const;

 private:
  // Runs xdotool with Args on this display; its standard output.
  std::string XdoTool(const std::string& Args) const;

  pid_t fPid = -1;
  std::string fName;
};

}  // namespace vorelan::testing
