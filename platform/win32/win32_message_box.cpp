/*
 * Wraps the system's modal message box, one for a warning and one for a question, converting the
 * texts to UTF-16.
 */
#include "platform/win32/win32_message_box.h"

#include <windows.h>

#include "platform/os/windows/system_text.h"

namespace vorelan {

void ShowWin32MessageBox(const std::string& title, const std::string& text) {
  MessageBoxW(nullptr, windows::Wide(text).c_str(), windows::Wide(title).c_str(),
              MB_OK | MB_ICONWARNING | MB_SETFOREGROUND | MB_TASKMODAL);
}

bool AskWin32Question(const std::string& title, const std::string& text) {
  // The thread's active window, if there is one, owns the box and is disabled meanwhile. A failed
  // call counts as No.
  return MessageBoxW(GetActiveWindow(), windows::Wide(text).c_str(), windows::Wide(title).c_str(),
                     MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_SETFOREGROUND) == IDYES;
}

}  // namespace vorelan
