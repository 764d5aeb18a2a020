/*
 * Builds a hidden popup once, with a warning icon, a text label and an OK button, and reuses it
 * for later errors. Showing an error raises the pending count, rewrites the label, fits the box to
 * the text and then makes it visible. OK and the close button both lead to the same
 * acknowledgement, which zeroes the count and hides the window without destroying it.
 */
#include "platform/win32/win32_error_box.h"

#include <algorithm>

#include "platform/os/windows/system_text.h"

namespace vorelan {

namespace {

constexpr int kMargin = 12, kIconSize = 32, kTextWidth = 360;
constexpr int kButtonW = 75, kButtonH = 25;

}  // namespace

TWin32ErrorBox::TWin32ErrorBox(const std::string& title) {
  // The height of 100 is provisional, as Layout sets the real one before the box is shown. The
  // width is already final: 12 * 3 + 32 + 360 = 428.
  if (!Create(title, WS_POPUP | WS_CAPTION | WS_SYSMENU, CW_USEDEFAULT, CW_USEDEFAULT,
              kMargin * 3 + kIconSize + kTextWidth, 100))
    return;
  fIcon =
      CreateWindowExW(0, L"STATIC", nullptr, WS_CHILD | WS_VISIBLE | SS_ICON, kMargin, kMargin,
                      kIconSize, kIconSize, Handle(), nullptr, GetModuleHandleW(nullptr), nullptr);
  SendMessageW(fIcon, STM_SETICON,
               reinterpret_cast<WPARAM>(LoadIconW(nullptr, MAKEINTRESOURCEW(32515))),  // warning
               0);
  fLabel = AddLabel("", kMargin * 2 + kIconSize, kMargin, kTextWidth, kIconSize);
  fOk = AddButton("OK", 0, 0, kButtonW, kButtonH, [this] { Acknowledge(); });
  // OK is the default: Enter acknowledges.
  SetWindowLongPtrW(fOk, GWL_STYLE, GetWindowLongPtrW(fOk, GWL_STYLE) | BS_DEFPUSHBUTTON);
}

void TWin32ErrorBox::Show(const std::string& AText) {
  if (!Handle()) return;
  ++fPending;
  fText = AText;
  // A second error before an acknowledgement makes the count 2 and adds the note; a lone error is
  // shown as it came.
  if (fPending > 1) {
    fText += "\n\n(" + std::to_string(fPending) +
             " erreurs depuis la dernière confirmation ; la trace les garde toutes)";
  }
  SetWindowTextW(fLabel, windows::Wide(fText).c_str());
  // Sized before it is centred, since the centring below reads the window's size. A box already
  // open is resized but left where the operator moved it.
  Layout();
  if (!Visible()) {
    // Centred on the screen where the operator looks first.
    RECT box{};
    GetWindowRect(Handle(), &box);
    const int w = box.right - box.left, h = box.bottom - box.top;
    SetWindowPos(Handle(), nullptr, (GetSystemMetrics(SM_CXSCREEN) - w) / 2,
                 (GetSystemMetrics(SM_CYSCREEN) - h) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }
  TWin32Window::Show();
  SetFocus(fOk);
}

void TWin32ErrorBox::Layout() {
  const SIZE text = TextSize(fText, kTextWidth);
  // Never shorter than the icon. Text 18 high still gets 32, so the button sits at 12 + 32 + 12 =
  // 56 and the client area is 56 + 25 + 12 = 93 high.
  const int textH = std::max<int>(kIconSize, text.cy);
  const int textX = kMargin * 2 + kIconSize;
  SetWindowPos(fLabel, nullptr, textX, kMargin, kTextWidth, textH, SWP_NOZORDER);
  const int clientW = textX + kTextWidth + kMargin;
  const int buttonY = kMargin + textH + kMargin;
  SetWindowPos(fOk, nullptr, clientW - kMargin - kButtonW, buttonY, kButtonW, kButtonH,
               SWP_NOZORDER);
  SetClientSize(clientW, buttonY + kButtonH + kMargin);
}

void TWin32ErrorBox::Acknowledge() {
  fPending = 0;
  Hide();
}

LRESULT TWin32ErrorBox::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // Closing the box is acknowledging it; it is shown again at the next error.
  if (message == WM_CLOSE) {
    // Not passed on: the default handling of WM_CLOSE destroys the window, and the next Show needs
    // it.
    Acknowledge();
    return 0;
  }
  return TWin32Window::HandleMessage(message, wParam, lParam);
}

}  // namespace vorelan
