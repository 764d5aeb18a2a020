#include "app/program/serve.h"

#include <string>

#include "app/service_supervision.h"
#include "app/trace_form.h"
#include "log/ltrace_unit.h"
#include "platform/os/stop_requests.h"

namespace vorelan {

namespace {

// The final save failed: the exit status says so, and so do stderr and the
// trace, since the changes since the last save that worked are lost.
int CatalogueNotSaved() {
  const std::string line = std::string("Vorelan_Server.FormClose : le catalogue ") +
                           CONST_ARTICLES_XML_FILENAME +
                           " n'a pas été enregistré à l'arrêt : les changements depuis le "
                           "dernier enregistrement réussi sont perdus";
  M->Mess(line);
  M->Save();
  M->PrintOnStderr(TMessenger::TStderrPriority::Error,
                   std::string("vorelan-server: the catalogue ") + CONST_ARTICLES_XML_FILENAME +
                       " was not saved at exit: the changes since its last save are lost");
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
  if (!AForm.CatalogueSavedAtClose()) status = CatalogueNotSaved();
  AForm.LeaveCatalogueToExit();
  APlatform.CloseWindows();
  M->SetTraceMemo(nullptr);
  return status;
}

}  // namespace vorelan
