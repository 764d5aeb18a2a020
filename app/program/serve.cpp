#include "app/program/serve.h"

#include <string>

#include "app/catalogue/data_files.h"
#include "app/catalogue/larticle_record.h"
#include "app/server/service_supervision.h"
#include "app/views/trace_form.h"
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

// The close wrote every change into the catalogue file: the administrator
// is told, with what the file now holds.
void CatalogueSaved(TArticles_Form& AForm) {
  const size_t articles =
      AForm.HasCatalogue() ? AForm.Catalogue().Store().Count(CONST_ARTICLE_LIST_PATH) : 0;
  M->PrintOnStderr(TMessenger::TStderrPriority::Info,
                   std::string("vorelan-server: stopped; the catalogue ") +
                       CONST_ARTICLES_XML_FILENAME + " is saved and holds " +
                       std::to_string(articles) + (articles == 1 ? " article" : " articles"));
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
      [&AForm] { return AForm.Communicator() && AForm.Communicator()->IsConnected(); },
      [&AForm] { return AForm.ServiceText(); });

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
  // What the final checkpoint did decides both the line and the status.
  if (AForm.CatalogueSavedAtClose()) {
    CatalogueSaved(AForm);
  } else {
    status = CatalogueNotSaved(AForm);
  }
  AForm.LeaveCatalogueToExit();
  APlatform.CloseWindows();
  M->SetTraceMemo(nullptr);
  return status;
}

}  // namespace vorelan
