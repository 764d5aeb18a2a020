// The catalogue's output on the main window's controls: the request log is
// Articles_Memo, the listing box Memo1, the bar ProgressBar1.
#pragma once

#include <string>

#include "app/catalogue/catalogue_output.h"
#include "app/views/articles_form_controls.h"

namespace vorelan {

class TControlsOutput final : public TCatalogueOutput {
 public:
  // AControls outlive this object.
  explicit TControlsOutput(TArticlesFormControls& AControls) : fControls(AControls) {}

  void Report(const std::string& ALine) override { fControls.Articles_Memo.Add(ALine); }
  void ShowReports() override { fControls.Articles_Memo.Repaint(); }
  void List(const std::string& ALine) override { fControls.Memo1.Add(ALine); }
  int ProgressMax() const override { return fControls.ProgressBar1.Max(); }
  void SetProgressMax(int AMax) override { fControls.ProgressBar1.SetMax(AMax); }
  void SetProgress(int APosition) override { fControls.ProgressBar1.SetPosition(APosition); }
  void ShowProgress() override { fControls.ProgressBar1.Repaint(); }

 private:
  TArticlesFormControls& fControls;
};

}  // namespace vorelan
