// The main window on Windows: plain Win32 controls placed as the operators
// know them, each mirroring one control model of TArticlesFormControls.
#pragma once

#include <functional>
#include <memory>

#include "app/views/articles_form_controls.h"
#include "platform/win32/win32_control_views.h"
#include "platform/win32/win32_window.h"

namespace vorelan {

class TTrace_Form;

class TArticlesFormWindow : public TWin32Window {
 public:
  // `traceForm` may be null: the "Trace" button is then hidden. Neither
  // model is owned; both must outlive the window. The window starts hidden.
  explicit TArticlesFormWindow(TArticlesFormControls& controls, TTrace_Form* traceForm = nullptr);
  ~TArticlesFormWindow() override;

  // Run when the operator closes the window: the server saves the catalogue
  // and ends its message loop.
  std::function<void()> OnClose;
  // Asked before "Check Base ET CORRIGE" runs (it rewrites the catalogue);
  // the check runs only on true. By default a Yes/No box; tests answer it.
  std::function<bool()> ConfirmCheck;

  // For tests: the controls on screen.
  TWin32MemoView& ArticlesMemo() const { return *fArticlesMemo; }
  TWin32MemoView& Memo1() const { return *fMemo1; }
  HWND Label1Control() const { return fLabel1->Control(); }
  HWND StatusLineControl() const { return fStatus_Label->Control(); }
  HWND TraceButton() const { return fTraceButton; }

 protected:
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  std::unique_ptr<TWin32ButtonView> fLoadFromDB_Button;
  std::unique_ptr<TWin32MemoView> fArticlesMemo;
  std::unique_ptr<TWin32ProgressBarView> fProgressBar1;
  std::unique_ptr<TWin32ButtonView> fButton2;
  std::unique_ptr<TWin32ButtonView> fCheckBaseAndCorrige_Button;
  std::unique_ptr<TWin32ButtonView> fButton3;
  std::unique_ptr<TWin32ButtonView> fButton4;
  std::unique_ptr<TWin32MemoView> fMemo1;
  std::unique_ptr<TWin32LabelView> fLabel1;
  std::unique_ptr<TWin32ButtonView> fButton1;
  std::unique_ptr<TWin32LabelView> fStatus_Label;
  HWND fTraceButton = nullptr;
};

}  // namespace vorelan
