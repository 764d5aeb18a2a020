// The main window on screen: Qt widgets placed as the operators know them,
// each mirroring one control model of TArticlesFormControls.
#pragma once

#include <functional>
#include <memory>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

#include "app/views/articles_form_controls.h"
#include "platform/qt/qt_control_views.h"

namespace vorelan {

class TTrace_Form;

class TArticlesFormView : public QWidget {
 public:
  // `traceForm` may be null: the "Trace" button is then hidden. Neither
  // model is owned; both must outlive the view.
  explicit TArticlesFormView(TArticlesFormControls& controls, TTrace_Form* traceForm = nullptr,
                             QWidget* parent = nullptr);
  ~TArticlesFormView() override;

  // Run when the operator closes the window: the server saves the catalogue
  // and ends its event loop.
  std::function<void()> OnClose;
  // Asked before "Check Base ET CORRIGE" runs (it rewrites the catalogue);
  // the check runs only on true. By default a Yes/No box; tests answer it.
  std::function<bool(QWidget*)> ConfirmCheck;

  // The frame's top-left corner the layout gives.
  static constexpr QPoint kPlace{69, 194};
  // Puts the window at its place from the layout, moved inside AWorkArea
  // where it runs past it; its size is kept. The view does it with its
  // screen's work area when made.
  void PlaceOn(const QRect& AWorkArea);

  // Shows now what the memos' and the bar's pace still holds back: the
  // widgets then show every line and the bar's count.
  void ShowPendingChanges();

  QPlainTextEdit* ArticlesMemoWidget() const { return fArticlesMemo->Widget(); }
  QPlainTextEdit* Memo1Widget() const { return fMemo1->Widget(); }
  QPushButton* TraceButton() const { return fTraceButton; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  // Kept inside the work area once shown, with the frame the window system
  // gave it.
  void showEvent(QShowEvent* event) override;

 private:
  // The status line, read whole, and the button that shows the trace again.
  void AddStatusLine(TArticlesFormControls& controls);
  void AddTraceButton(TTrace_Form* traceForm);
  std::unique_ptr<TQtButtonView> fLoadFromDB_Button;
  std::unique_ptr<TQtMemoView> fArticlesMemo;
  std::unique_ptr<TQtProgressBarView> fProgressBar1;
  std::unique_ptr<TQtButtonView> fButton2;
  std::unique_ptr<TQtButtonView> fCheckBaseAndCorrige_Button;
  std::unique_ptr<TQtButtonView> fButton3;
  std::unique_ptr<TQtButtonView> fButton4;
  std::unique_ptr<TQtMemoView> fMemo1;
  std::unique_ptr<TQtLabelView> fLabel1;
  std::unique_ptr<TQtButtonView> fButton1;
  std::unique_ptr<TQtLabelView> fStatus_Label;
  QPushButton* fTraceButton = nullptr;
};

}  // namespace vorelan
