#include "app/win32/windows/trace_form_window.h"

namespace vorelan {

TTraceFormWindow::TTraceFormWindow(TTrace_Form& form) : fForm(form) {
  if (!Create(form.Caption(), WS_OVERLAPPEDWINDOW, 911, 570, 363, 176)) return;

  // Two columns of five static labels in the top-left corner, made before
  // the memo, which lies above them.
  const auto measure = [this](const std::string& caption) { return TextSize(caption); };
  for (size_t i = 0; i < fLabels.size(); ++i) {
    TLabel& label = form.Labels[i];
    const SIZE size = TextSize(label.Caption());
    const int x = i < 5 ? 8 : 72, y = 6 + 18 * static_cast<int>(i % 5);
    fLabels[i] = std::make_unique<TWin32LabelView>(
        label, AddLabel(label.Caption(), x, y, size.cx, size.cy), measure);
  }

  HWND memo = AddMemo(6, 24, 345, 142);
  SetWindowPos(memo, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  fTraceMemo = std::make_unique<TWin32MemoView>(form.Trace_Memo, memo);

  fButton1 = AddButtonView(form.Button1, 214, 5, 56, 19);
  SetWindowPos(fButton1->Control(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);

  fForm.OnVisibleChanged = [this](bool visible) {
    if (visible)
      Show();
    else
      Hide();
  };
  if (fForm.Visible()) Show();
}

TTraceFormWindow::~TTraceFormWindow() { fForm.OnVisibleChanged = nullptr; }

LRESULT TTraceFormWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) {
    fForm.Close();
    // The model may already have been hidden without a change notice.
    Hide();
    return 0;
  }
  return TWin32Window::HandleMessage(message, wParam, lParam);
}

}  // namespace vorelan
