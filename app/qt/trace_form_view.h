// The trace window on screen, mirroring TTrace_Form.
#pragma once

#include <array>
#include <memory>

#include <QPlainTextEdit>
#include <QWidget>

#include "app/trace_form.h"
#include "platform/qt/qt_control_views.h"

namespace vorelan {

class TTraceFormView : public QWidget {
 public:
  // Shows itself when the model is visible. The model is not owned and must
  // outlive the view.
  explicit TTraceFormView(TTrace_Form& form, QWidget* parent = nullptr);
  ~TTraceFormView() override;

  QPlainTextEdit* TraceMemoWidget() const { return fTraceMemo->Widget(); }

 protected:
  // Closing only hides the window; the model keeps collecting lines.
  void closeEvent(QCloseEvent* event) override;

 private:
  TTrace_Form& fForm;
  std::array<std::unique_ptr<TQtLabelView>, 10> fLabels;
  std::unique_ptr<TQtMemoView> fTraceMemo;
  std::unique_ptr<TQtButtonView> fButton1;
};

}  // namespace vorelan
