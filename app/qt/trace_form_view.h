// The trace window on screen, mirroring TTrace_Form.
#pragma once

#include <array>
#include <memory>

#include <QPlainTextEdit>
#include <QWidget>

#include "app/views/trace_form.h"
#include "platform/qt/qt_control_views.h"

namespace vorelan {

class TTraceFormView : public QWidget {
 public:
  // Shows itself when the model is visible. The model is not owned and must
  // outlive the view.
  explicit TTraceFormView(TTrace_Form& form, QWidget* parent = nullptr);
  ~TTraceFormView() override;

  // The frame's top-left corner the layout gives.
  static constexpr QPoint kPlace{911, 570};
  // Puts the window at its place from the layout, moved inside AWorkArea
  // where it runs past it; its size is kept. The view does it with its
  // screen's work area when made.
  void PlaceOn(const QRect& AWorkArea);

  QPlainTextEdit* TraceMemoWidget() const { return fTraceMemo->Widget(); }
  // Shows now the lines the memo's pace still holds back.
  void ShowPendingChanges() { fTraceMemo->ShowPending(); }

 protected:
  // Closing only hides the window; the model keeps collecting lines.
  void closeEvent(QCloseEvent* event) override;
  // Kept inside the work area once shown, with the frame the window system
  // gave it.
  void showEvent(QShowEvent* event) override;

 private:
  TTrace_Form& fForm;
  std::array<std::unique_ptr<TQtLabelView>, 10> fLabels;
  std::unique_ptr<TQtMemoView> fTraceMemo;
  std::unique_ptr<TQtButtonView> fButton1;
};

}  // namespace vorelan
