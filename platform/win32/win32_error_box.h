// The error box of the windowed server on Windows: shows an error to the
// operator without holding up anything else. The message loop goes on
// (requests are answered, the catalogue saved) while the box waits to be
// acknowledged.
//
// One box at a time: an error that comes while it is open replaces the text
// with the newest one and counts how many came since the operator last
// acknowledged, so a burst of errors is one box, not a pile of them.
#pragma once

#include <windows.h>

// <windows.h> makes SendMessage a macro (SendMessageW), which would rename
// the UDP component's own SendMessage wherever both are seen: the Win32 code
// calls SendMessageW by its name.
#undef SendMessage

#include <string>

#include "platform/win32/win32_window.h"

namespace vorelan {

class TWin32ErrorBox : public TWin32Window {
 public:
  // The box is titled with the program's name.
  explicit TWin32ErrorBox(const std::string& title);

  // Shows AText (the newest error) and returns at once.
  void Show(const std::string& AText);

  // For tests: the text shown, and the errors it stands for since the box
  // was last acknowledged.
  const std::string& Text() const { return fText; }
  int Pending() const { return fPending; }
  // What the operator's OK (or closing the box) does: hides it.
  void Acknowledge();

 protected:
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // Sizes the box to its text and places the OK button under it.
  void Layout();

  HWND fIcon = nullptr;
  HWND fLabel = nullptr;
  HWND fOk = nullptr;
  std::string fText;
  int fPending = 0;
};

}  // namespace vorelan
