#include "app/program/serve.h"

#include <string>

#include "app/service_supervision.h"
#include "app/trace_form.h"
#include "log/ltrace_unit.h"
#include "platform/os/stop_requests.h"

namespace vorelan {

namespace {

// The close could not write every change into the catalogue file: the exit
// status says so, and so do stderr and the trace, with whether the log still
// holds the changes for the next start.
int CatalogueNotSaved(const TArticles_Form& AForm) {
  M->Mess(AForm.CloseFailureTrace());
  M->Save();
  M->PrintOnStderr(TMessenger::TStderrPriority::Error,
                   "vorelan-server: " + AForm.CloseFailureText());
  return 1;
}

}  // namespace

int Serve(TServerPlatform& APlatform, TArticles_Form& AForm, bool AHeadless,
          std::intptr_t AStopRequests) {
  // The trace starts only now: what start-up reported reached no trace, but
  // for its notices, which it receives now.
  TTrace_Form trace;
  M->SetTraceMemo(&trace.Trace_Memo);

  TServiceNotifier notifier;
  TServiceSupervision supervision(
      notifier, APlatform.Timers(),
      [&AForm] { return AForm.ArticlesComm && AForm.ArticlesComm->IsConnected(); },
      [&AForm] { return AForm.Status.ServiceText(); });

  APlatform.WatchStopRequests(AStopRequests, [&] {
    ClearStopRequests(AStopRequests);
    notifier.Stopping();
    AForm.FormClose();
    APlatform.Exit(0);
  });
  if (!AHeadless) {
    APlatform.ShowWindows(AForm, trace, [&] {
      AForm.FormClose();
      APlatform.Exit(0);
    });
  }

  int status = APlatform.Run();
  notifier.Stopping();  // already sent on a signal; sent once
  AForm.FormClose();    // already done by a close or a signal; harmless again
  if (!AForm.CatalogueSavedAtClose()) status = CatalogueNotSaved(AForm);
  AForm.LeaveCatalogueToExit();
  APlatform.CloseWindows();
  M->SetTraceMemo(nullptr);
  return status;
}

}  // namespace vorelan
