#include "app/qt/articles_form_view.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>

#include "app/views/trace_form.h"
#include "platform/qt/qt_window_place.h"

namespace vorelan {

namespace {

// Room right of the status line and below it, as the layout leaves it.
constexpr int kStatusLineMargin = 2;

// The parent owns the button and deletes it, so the returned pointer must not be deleted by the
// caller. Coordinates are relative to the parent's client area.
QPushButton* NewButton(QWidget* parent, const char* name, int x, int y, int w, int h) {
  auto* button = new QPushButton(parent);
  button->setObjectName(name);
  button->setGeometry(x, y, w, h);
  return button;
}

// Lines are never wrapped: a request, or an article of the listing, stays on
// one line and the memo scrolls sideways. The request log always shows both
// scroll bars; the narrow listing memo shows them when needed.
QPlainTextEdit* NewMemo(QWidget* parent, const char* name, int x, int y, int w, int h,
                        bool bothScrollBars) {
  auto* memo = new QPlainTextEdit(parent);
  memo->setObjectName(name);
  memo->setGeometry(x, y, w, h);
  memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  if (bothScrollBars) {
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  }
  return memo;
}

// The check rewrites the catalogue: the operator confirms first.
bool AskBeforeCheck(QWidget* parent) {
  // Blocks in a nested event loop until answered. No is the default button, so a reflex press of
  // Enter leaves the catalogue untouched.
  return QMessageBox::question(
             parent, "Check Base ET CORRIGE",
             "Le contrôle corrige les articles fautifs et réenregistre le catalogue.\n"
             "Lancer le contrôle maintenant ?",
             QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace

TArticlesFormView::TArticlesFormView(TArticlesFormControls& controls, TTrace_Form* traceForm,
                                     QWidget* parent)
    : QWidget(parent) {
  setObjectName("Articles_Form");
  setWindowTitle(ToQString(controls.Caption));
  resize(846, 422);
  PlaceOn(WorkAreaFor(QRect(kPlace, size())));

  fLoadFromDB_Button = std::make_unique<TQtButtonView>(
      controls.LoadFromDB_Button, NewButton(this, "LoadFromDB_Button", 0, 376, 122, 25));
  fArticlesMemo = std::make_unique<TQtMemoView>(
      controls.Articles_Memo, NewMemo(this, "Articles_Memo", 8, 8, 744, 328, true));
  auto* bar = new QProgressBar(this);
  bar->setObjectName("ProgressBar1");
  bar->setGeometry(8, 344, 832, 20);
  fProgressBar1 = std::make_unique<TQtProgressBarView>(controls.ProgressBar1, bar);
  fButton2 = std::make_unique<TQtButtonView>(controls.Button2,
                                             NewButton(this, "Button2", 128, 376, 75, 25));
  fCheckBaseAndCorrige_Button = std::make_unique<TQtButtonView>(
      controls.CheckBaseAndCorrige_Button,
      NewButton(this, "CheckBaseAndCorrige_Button", 208, 376, 192, 25));
  ConfirmCheck = AskBeforeCheck;
  fCheckBaseAndCorrige_Button->Confirm = [this] { return !ConfirmCheck || ConfirmCheck(this); };
  fButton3 = std::make_unique<TQtButtonView>(controls.Button3,
                                             NewButton(this, "Button3", 408, 376, 112, 25));
  fButton4 = std::make_unique<TQtButtonView>(controls.Button4,
                                             NewButton(this, "Button4", 528, 376, 75, 25));
  fMemo1 = std::make_unique<TQtMemoView>(controls.Memo1,
                                         NewMemo(this, "Memo1", 769, 32, 73, 232, false));
  auto* label = new QLabel(this);
  label->setObjectName("Label1");
  label->move(21, 407);
  fLabel1 = std::make_unique<TQtLabelView>(controls.Label1, label);
  fButton1 = std::make_unique<TQtButtonView>(controls.Button1,
                                             NewButton(this, "Button1", 628, 373, 75, 25));
  AddStatusLine(controls);
  AddTraceButton(traceForm);
}

void TArticlesFormView::AddStatusLine(TArticlesFormControls& controls) {
  // The status line is one line, read whole: a caption longer than its place
  // makes the line, and the window with it, as wide as it needs.
  auto* status = new QLabel(this);
  status->setObjectName("Status_Label");
  const TControlPlace& line = CONST_STATUS_LINE_PLACE;
  status->setGeometry(line.Left, line.Top, line.Width, line.Height);
  fStatus_Label = std::make_unique<TQtLabelView>(controls.Status_Label, status,
                                                 TQtLabelView::TSizing::AtLeastItsPlace);
  fStatus_Label->OnGrown = [this, status] { GrowToHold(*this, *status, kStatusLineMargin); };
  GrowToHold(*this, *status, kStatusLineMargin);
}

void TArticlesFormView::AddTraceButton(TTrace_Form* traceForm) {
  const TControlPlace& trace = CONST_TRACE_BUTTON_PLACE;
  fTraceButton = NewButton(this, "TraceButton", trace.Left, trace.Top, trace.Width, trace.Height);
  fTraceButton->setText("Trace");
  fTraceButton->setToolTip("Show the trace window again");
  if (traceForm)
    QObject::connect(fTraceButton, &QPushButton::clicked, this, [traceForm] { traceForm->Show(); });
  else
    fTraceButton->hide();
}

// The view members are destroyed before the QWidget base deletes the child widgets, so each view
// goes while its widget still exists.
TArticlesFormView::~TArticlesFormView() = default;

void TArticlesFormView::ShowPendingChanges() {
  fArticlesMemo->ShowPending();
  fMemo1->ShowPending();
  fProgressBar1->ShowPending();
}

void TArticlesFormView::PlaceOn(const QRect& AWorkArea) {
  PlaceWindowInside(*this, kPlace, AWorkArea);
}

void TArticlesFormView::closeEvent(QCloseEvent* event) {
  // OnClose ends the program, even with the trace window still open.
  if (OnClose) OnClose();
  // Accepting hides the window without deleting it, since WA_DeleteOnClose is not set here;
  // setting it would clash with an owner holding the view in a unique_ptr.
  event->accept();
}

void TArticlesFormView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  PlaceWindowInside(*this, pos(), WorkAreaFor(frameGeometry()));
}

}  // namespace vorelan
