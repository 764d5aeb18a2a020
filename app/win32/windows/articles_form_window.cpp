#include "app/win32/windows/articles_form_window.h"

#include "app/views/trace_form.h"
#include "platform/win32/win32_message_box.h"

namespace vorelan {

namespace {

// Room right of the status line and below it, as the layout leaves it.
constexpr int kStatusLineMargin = 2;

// The check rewrites the catalogue: the operator confirms first.
bool AskBeforeCheck() {
  return AskWin32Question("Check Base ET CORRIGE",
                          "Le contrôle corrige les articles fautifs et réenregistre le catalogue.\n"
                          "Lancer le contrôle maintenant ?");
}

}  // namespace

TArticlesFormWindow::TArticlesFormWindow(TArticlesFormControls& controls, TTrace_Form* traceForm) {
  if (!Create(controls.Caption, WS_OVERLAPPEDWINDOW, 69, 194, 846, 422)) return;

  fLoadFromDB_Button = AddButtonView(controls.LoadFromDB_Button, 0, 376, 122, 25);
  fArticlesMemo = std::make_unique<TWin32MemoView>(controls.Articles_Memo, AddMemo(8, 8, 744, 328));
  fProgressBar1 = std::make_unique<TWin32ProgressBarView>(controls.ProgressBar1,
                                                          AddProgressBar(8, 344, 832, 20));
  fButton2 = AddButtonView(controls.Button2, 128, 376, 75, 25);
  fCheckBaseAndCorrige_Button =
      AddButtonView(controls.CheckBaseAndCorrige_Button, 208, 376, 192, 25);
  ConfirmCheck = AskBeforeCheck;
  fCheckBaseAndCorrige_Button->Confirm = [this] { return !ConfirmCheck || ConfirmCheck(); };
  fButton3 = AddButtonView(controls.Button3, 408, 376, 112, 25);
  fButton4 = AddButtonView(controls.Button4, 528, 376, 75, 25);
  fMemo1 = std::make_unique<TWin32MemoView>(controls.Memo1, AddMemo(769, 32, 73, 232));
  // Label1 takes its caption's size, as the start date replaces "Label1".
  const SIZE label1 = TextSize(controls.Label1.Caption());
  fLabel1 = std::make_unique<TWin32LabelView>(
      controls.Label1, AddLabel(controls.Label1.Caption(), 21, 407, label1.cx, label1.cy),
      [this](const std::string& caption) { return TextSize(caption); });
  fButton1 = AddButtonView(controls.Button1, 628, 373, 75, 25);
  // The status line is one line, read whole: a caption longer than its place
  // makes the line, and the window with it, as wide as it needs.
  const TControlPlace& line = CONST_STATUS_LINE_PLACE;
  fStatus_Label = std::make_unique<TWin32LabelView>(
      controls.Status_Label, AddLineLabel("", line.Left, line.Top, line.Width, line.Height),
      [this](const std::string& caption) { return TextSize(caption); },
      TWin32LabelView::TSizing::AtLeastItsPlace);
  fStatus_Label->OnGrown = [this] { GrowToHold(fStatus_Label->Control(), kStatusLineMargin); };
  GrowToHold(fStatus_Label->Control(), kStatusLineMargin);

  if (traceForm) {
    const TControlPlace& trace = CONST_TRACE_BUTTON_PLACE;
    fTraceButton = AddButton("Trace", trace.Left, trace.Top, trace.Width, trace.Height,
                             [traceForm] { traceForm->Show(); });
  }
}

TArticlesFormWindow::~TArticlesFormWindow() = default;

LRESULT TArticlesFormWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) {
    // OnClose ends the program, even with the trace window still open.
    if (OnClose) OnClose();
    // WM_CLOSE stops here because Windows' default handling would destroy the window, and its
    // controls with it, while the views still refer to them.
    Hide();
    return 0;
  }
  return TWin32Window::HandleMessage(message, wParam, lParam);
}

}  // namespace vorelan
