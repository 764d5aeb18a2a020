// The window class of a window nobody sees (the event window, a message-only
// window): its name and the procedure its messages go to, for this program.
#pragma once

#include <windows.h>

namespace vorelan {

// Registers AName with AProcedure in this program's module. Registering
// again fails harmlessly once the class exists: no flag to keep.
void RegisterHiddenWindowClass(const wchar_t* AName, WNDPROC AProcedure);

}  // namespace vorelan
