// The server's two windows on Windows, as the Win32 server platform shows
// them: the trace window, then the main window, shown and in front.
//
//   ShowWindows(form, trace, OnClose):
//     fWindows = ShowServerWindows(form.Controls(), trace, std::move(OnClose));
//   CloseWindows():  fWindows.reset();
//   in the message loop, before TranslateMessage and DispatchMessage:
//     if (fWindows && fWindows->HandleKeyboard(msg)) continue;
#pragma once

#include <windows.h>

// <windows.h> makes SendMessage a macro (SendMessageW), which would rename
// the UDP component's own SendMessage wherever both are seen: the Win32 code
// calls SendMessageW by its name.
#undef SendMessage

#include <functional>
#include <memory>

#include "app/views/articles_form_controls.h"
#include "app/views/trace_form.h"
#include "app/win32/windows/articles_form_window.h"
#include "app/win32/windows/trace_form_window.h"

namespace vorelan {

class TWin32ServerWindows {
 public:
  // Neither model is owned; both must outlive the windows. Closing the main
  // window runs OnClose.
  TWin32ServerWindows(TArticlesFormControls& AControls, TTrace_Form& ATrace,
                      std::function<void()> OnClose);

  // Tab, Enter and the arrows among the controls of either window.
  bool HandleKeyboard(MSG& message);

  TArticlesFormWindow& Main() { return fMain; }
  TTraceFormWindow& Trace() { return fTrace; }

 private:
  // The trace window first, so that the main window opens in front of it.
  TTraceFormWindow fTrace;
  TArticlesFormWindow fMain;
};

// Makes both windows and shows them; the main one in front, with the focus.
std::unique_ptr<TWin32ServerWindows> ShowServerWindows(TArticlesFormControls& AControls,
                                                       TTrace_Form& ATrace,
                                                       std::function<void()> OnClose);

}  // namespace vorelan
