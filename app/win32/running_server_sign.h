// What a server with windows leaves for a second start on the same data
// folder to find: a message-only window named after the folder's full path,
// which brings the server's main window to the front when asked. The data
// folder's lock keeps the second server from starting; this lets it show
// the operator the first one instead of a refusal.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace vorelan {

class TWin32RunningServerSign {
 public:
  // Left for the data folder AFolder; OnRaise brings the windows forward.
  TWin32RunningServerSign(const std::string& AFolder, std::function<void()> OnRaise);
  ~TWin32RunningServerSign();
  TWin32RunningServerSign(const TWin32RunningServerSign&) = delete;
  TWin32RunningServerSign& operator=(const TWin32RunningServerSign&) = delete;

  bool Left() const { return fWindow != nullptr; }

 private:
  static LRESULT CALLBACK Procedure(HWND AWindow, UINT AMessage, WPARAM W, LPARAM L);

  HWND fWindow = nullptr;
  std::function<void()> fRaise;
};

// Asks the server with windows working on the data folder AFolder (in this
// session) to bring its main window to the front, letting it take the
// foreground. True once it did (or will, once its windows show); false
// when there is none, or it did not answer within 20 s.
bool RaiseRunningServer(const std::string& AFolder);

// AName's full path in Windows' form ("C:\Pharmacie\Data"), as it is now
// from the current folder; AName itself when Windows cannot say.
std::string Win32FullPath(const std::string& AName);

}  // namespace vorelan
