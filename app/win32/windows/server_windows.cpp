#include "app/win32/windows/server_windows.h"

namespace vorelan {

TWin32ServerWindows::TWin32ServerWindows(TArticlesFormControls& AControls, TTrace_Form& ATrace,
                                         std::function<void()> OnClose)
    : fTrace(ATrace), fMain(AControls, &ATrace) {
  fMain.OnClose = std::move(OnClose);
  // "Trace" also brings the trace window forward when it is open behind the
  // main window: on a small screen the two overlap.
  fMain.OnClick(fMain.TraceButton(), [this, &ATrace] {
    ATrace.Show();
    fTrace.Show();
  });
}

bool TWin32ServerWindows::HandleKeyboard(MSG& message) {
  return fMain.HandleKeyboard(message) || fTrace.HandleKeyboard(message);
}

std::unique_ptr<TWin32ServerWindows> ShowServerWindows(TArticlesFormControls& AControls,
                                                       TTrace_Form& ATrace,
                                                       std::function<void()> OnClose) {
  auto windows = std::make_unique<TWin32ServerWindows>(AControls, ATrace, std::move(OnClose));
  // Only the main window is shown here; the trace window already showed itself during construction
  // if its model was visible.
  windows->Main().Show();
  return windows;
}

}  // namespace vorelan
