/*
 * Wraps MessageBoxW for UTF-8 texts; both calls block until the box is closed.
 */
#include "platform/win32/win32_message_box.h"

#include <windows.h>

#include "platform/win32/win32_text.h"

namespace vorelan {

void ShowWin32MessageBox(const std::string& title, const std::string& text) {
  MessageBoxW(nullptr, Utf8ToWide(text).c_str(), Utf8ToWide(title).c_str(),
              MB_OK | MB_ICONWARNING | MB_SETFOREGROUND | MB_TASKMODAL);
}

bool AskWin32Question(const std::string& title, const std::string& text) {
  // The active window, if any, is disabled meanwhile. A failed call returns 0, which counts as No.
  return MessageBoxW(GetActiveWindow(), Utf8ToWide(text).c_str(), Utf8ToWide(title).c_str(),
                     MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_SETFOREGROUND) == IDYES;
}

}  // namespace vorelan
