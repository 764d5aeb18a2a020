// The modal message box of the Win32 port.
#pragma once

#include <string>

namespace vorelan {

// Shows `text` in a modal warning box titled `title` and returns when the
// operator closes it. The box's own message loop keeps delivering the
// thread's timers and socket messages meanwhile.
void ShowWin32MessageBox(const std::string& title, const std::string& text);

// A Yes/No question, No by default; true when the operator answered Yes.
bool AskWin32Question(const std::string& title, const std::string& text);

}  // namespace vorelan
