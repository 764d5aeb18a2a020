// The trace window on Windows, mirroring TTrace_Form.
#pragma once

#include <array>
#include <memory>

#include "app/views/trace_form.h"
#include "platform/win32/win32_control_views.h"
#include "platform/win32/win32_window.h"

namespace vorelan {

class TTraceFormWindow : public TWin32Window {
 public:
  // Shows itself when the model is visible, and follows it. The model is not
  // owned and must outlive the window.
  explicit TTraceFormWindow(TTrace_Form& form);
  ~TTraceFormWindow() override;

  // For tests: the trace memo on screen.
  TWin32MemoView& TraceMemo() const { return *fTraceMemo; }

 protected:
  // Closing only hides the window; the model keeps collecting lines.
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  TTrace_Form& fForm;
  std::array<std::unique_ptr<TWin32LabelView>, 10> fLabels;
  std::unique_ptr<TWin32MemoView> fTraceMemo;
  std::unique_ptr<TWin32ButtonView> fButton1;
};

}  // namespace vorelan
