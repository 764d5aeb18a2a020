// The visible windows of the Win32 server platform: the two windows, the
// running server's error box and the box that says why it cannot start, all
// titled with the program's name.
#include <memory>
#include <string>
#include <utility>

#include "app/views/articles_form_controls.h"
#include "app/win32/win32_windows.h"
#include "app/win32/windows/server_windows.h"
#include "platform/win32/win32_error_box.h"
#include "platform/win32/win32_message_box.h"

namespace vorelan {

namespace {

class TWin32WindowsShown : public TWin32Windows {
 public:
  explicit TWin32WindowsShown(std::string AProgramName) : fTitle(std::move(AProgramName)) {}

  void ShowError(const std::string& AText) override {
    // Made at the first error: most runs never show one.
    if (!fErrorBox) fErrorBox = std::make_unique<TWin32ErrorBox>(fTitle);
    fErrorBox->Show(AText);
  }

  void ShowFatal(const std::string& AText) override { ShowWin32MessageBox(fTitle, AText); }

  void ShowWindows(TArticlesFormControls& AControls, TTrace_Form& ATrace,
                   std::function<void()> OnClose) override {
    fWindows = ShowServerWindows(AControls, ATrace, std::move(OnClose));
  }

  void CloseWindows() override { fWindows.reset(); }

  void Raise() override {
    if (!fWindows) return;
    const HWND main = fWindows->Main().Handle();
    ShowWindow(main, IsIconic(main) ? SW_RESTORE : SW_SHOW);
    SetForegroundWindow(main);
  }

  bool HandleKeyboard(tagMSG& AMessage) override {
    return fWindows && fWindows->HandleKeyboard(AMessage);
  }

 private:
  std::string fTitle;
  std::unique_ptr<TWin32ErrorBox> fErrorBox;
  std::unique_ptr<TWin32ServerWindows> fWindows;
};

}  // namespace

bool HaveWin32Windows() { return true; }

std::unique_ptr<TWin32Windows> MakeWin32Windows(const std::string& AProgramName) {
  return std::make_unique<TWin32WindowsShown>(AProgramName);
}

}  // namespace vorelan
