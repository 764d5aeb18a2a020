// The server's platform on Qt with windows: the Qt Core platform, on a
// QApplication when not headless, with the two windows and the message boxes.
#pragma once

#include <memory>

#include "app/qt/articles_form_view.h"
#include "app/qt/qt_core_server_platform.h"
#include "app/qt/trace_form_view.h"
#include "platform/qt/qt_error_box.h"

namespace vorelan {

class TQtServerPlatform : public TQtCoreServerPlatform {
 public:
  TQtServerPlatform();
  ~TQtServerPlatform() override;

  bool HasWindows() const override { return true; }
  void ShowError(const std::string& AText) override;
  void ShowFatal(const std::string& AText) override;
  void ShowWindows(TArticles_Form& AForm, TTrace_Form& ATrace,
                   std::function<void()> OnClose) override;
  void CloseWindows() override;

  // For tests: the error box (null until the first error) and the windows.
  TQtErrorBox* ErrorBox() const { return fErrorBox.get(); }
  TArticlesFormView* MainView() const { return fMainView.get(); }

 protected:
  std::unique_ptr<QCoreApplication> MakeApplication(int& argc, char** argv,
                                                    bool AHeadless) override;

 private:
  std::unique_ptr<TQtErrorBox> fErrorBox;
  std::unique_ptr<TTraceFormView> fTraceView;
  std::unique_ptr<TArticlesFormView> fMainView;
};

}  // namespace vorelan
