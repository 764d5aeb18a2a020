// The modal message box of the window port.
#pragma once

#include <string>

namespace vorelan {

// Shows `text` in a modal box titled with the application's name and returns
// when the operator closes it. Its nested event loop keeps timers and
// sockets alive. Without a QApplication (headless) it prints on stderr and
// returns at once instead.
void ShowQtMessageBox(const std::string& text);

}  // namespace vorelan
