#include "platform/win32/win32_window_class.h"

namespace vorelan {

void RegisterHiddenWindowClass(const wchar_t* AName, WNDPROC AProcedure) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = AProcedure;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = AName;
  RegisterClassExW(&windowClass);
}

}  // namespace vorelan
