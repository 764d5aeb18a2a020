/*
 * Builds the trace window's widgets and binds them to the TTrace_Form model. Visibility runs both
 * ways: the model's change notice shows or hides the widget, and closing the widget closes the
 * model. Both placements, at construction and at each show, go through PlaceWindowInside.
 */
#include "app/qt/trace_form_view.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

#include "platform/qt/qt_window_place.h"

namespace vorelan {

TTraceFormView::TTraceFormView(TTrace_Form& form, QWidget* parent) : QWidget(parent), fForm(form) {
  setObjectName("Trace_Form");
  setWindowTitle(ToQString(form.Caption()));
  resize(363, 176);
  PlaceOn(WorkAreaFor(QRect(kPlace, size())));

  // Two columns of five static labels in the top-left corner, created
  // before the memo so that the memo lies above them.
  for (int i = 0; i < 10; ++i) {
    auto* label = new QLabel(this);
    const std::string name = "Label" + std::to_string(i + 1);
    label->setObjectName(ToQString(name));
    label->move(i < 5 ? 8 : 72, 6 + 18 * (i % 5));
    fLabels[static_cast<size_t>(i)] =
        std::make_unique<TQtLabelView>(form.Labels[static_cast<size_t>(i)], label);
  }

  auto* memo = new QPlainTextEdit(this);
  memo->setObjectName("Trace_Memo");
  memo->setGeometry(6, 24, 345, 142);
  memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  fTraceMemo = std::make_unique<TQtMemoView>(form.Trace_Memo, memo);

  auto* clear = new QPushButton(this);
  clear->setObjectName("Button1");
  clear->setGeometry(214, 5, 56, 19);
  fButton1 = std::make_unique<TQtButtonView>(form.Button1, clear);

  // Handed to a model that outlives the view, so the destructor has to clear it: left in place,
  // the next visibility change would call into a destroyed widget.
  fForm.OnVisibleChanged = [this](bool visible) {
    setVisible(visible);
    if (visible) {
      raise();
      activateWindow();
    }
  };
  // The notice only tells of later changes, so the state the model already has is applied here.
  setVisible(fForm.Visible());
}

TTraceFormView::~TTraceFormView() { fForm.OnVisibleChanged = nullptr; }

void TTraceFormView::PlaceOn(const QRect& AWorkArea) {
  PlaceWindowInside(*this, kPlace, AWorkArea);
}

void TTraceFormView::closeEvent(QCloseEvent* event) {
  event->ignore();
  fForm.Close();
  // The model may already have been hidden without a change notice.
  hide();
}

void TTraceFormView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Starts from pos(), not kPlace, so a window the operator moved isn't sent back to its first
  // place.
  PlaceWindowInside(*this, pos(), WorkAreaFor(frameGeometry()));
}

}  // namespace vorelan
