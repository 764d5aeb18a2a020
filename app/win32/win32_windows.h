// The hook through which the visible Win32 windows plug into the server's
// platform: the two windows, the running server's error box and the box that
// says why it cannot start. MakeWin32Windows builds them; where this build or
// this session has none (win32_windows_absent.cpp), it answers null and the
// server runs headless.
#pragma once

#include <functional>
#include <memory>
#include <string>

// Windows' MSG, named without bringing <windows.h> in here.
struct tagMSG;

namespace vorelan {

struct TArticlesFormControls;
class TTrace_Form;

class TWin32Windows {
 public:
  virtual ~TWin32Windows() = default;
  // Shows an error and returns at once (one box with the newest error).
  virtual void ShowError(const std::string& AText) = 0;
  // Shows why the server cannot start and waits for the operator.
  virtual void ShowFatal(const std::string& AText) = 0;
  // Shows the main window over AControls and the trace window; closing the
  // main window runs OnClose.
  virtual void ShowWindows(TArticlesFormControls& AControls, TTrace_Form& ATrace,
                           std::function<void()> OnClose) = 0;
  // Takes the windows down before the models they show go away.
  virtual void CloseWindows() = 0;
  // Brings the main window to the front, restored when it was minimised (a
  // second start asked for it).
  virtual void Raise() = 0;
  // Tab, Enter and the arrows among the windows' controls: true when
  // AMessage was such a key and is handled.
  virtual bool HandleKeyboard(tagMSG& AMessage) = 0;
};

// Whether this build has the windows.
bool HaveWin32Windows();
// The windows of a program named AProgramName (message boxes' caption), or
// null when none can be shown.
std::unique_ptr<TWin32Windows> MakeWin32Windows(const std::string& AProgramName);

}  // namespace vorelan
