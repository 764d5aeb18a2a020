#include "app/qt/server_event_loop.h"

#include <memory>
#include <string>

#include <QSocketNotifier>

#include "app/qt/articles_form_view.h"
#include "app/qt/service_supervision.h"
#include "app/qt/trace_form_view.h"
#include "app/service_notifier.h"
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

int ServeOnEventLoop(QCoreApplication& AApp, TArticles_Form& AForm, bool AHeadless,
                     std::intptr_t AStopRequests) {
  // The trace starts only now: what start-up reported reached no trace, but
  // for its notices, which it receives now.
  TTrace_Form trace;
  M->SetTraceMemo(&trace.Trace_Memo);

  TServiceNotifier notifier;
  TServiceSupervision supervision(
      notifier, [&AForm] { return AForm.ArticlesComm && AForm.ArticlesComm->IsConnected(); });

  // The loop is left with exit(), not quit(): quit() first asks every window
  // to close, and the trace window only hides, which would cancel the stop.
  QSocketNotifier stopNotifier(static_cast<qintptr>(AStopRequests), QSocketNotifier::Read);
  QObject::connect(&stopNotifier, &QSocketNotifier::activated, [&] {
    ClearStopRequests(AStopRequests);
    stopNotifier.setEnabled(false);
    notifier.Stopping();
    AForm.FormClose();
    QCoreApplication::exit(0);
  });

  std::unique_ptr<TTraceFormView> traceView;
  std::unique_ptr<TArticlesFormView> mainView;
  if (!AHeadless) {
    traceView = std::make_unique<TTraceFormView>(trace);
    mainView = std::make_unique<TArticlesFormView>(AForm.Controls, &trace);
    mainView->OnClose = [&AForm] { AForm.FormClose(); };
    mainView->show();
    mainView->activateWindow();
  }

  int status = AApp.exec();
  notifier.Stopping();  // already sent on a signal; sent once
  AForm.FormClose();    // already done by a close or a signal; harmless again
  if (!AForm.CatalogueSavedAtClose()) status = CatalogueNotSaved();
  AForm.LeaveCatalogueToExit();
  mainView.reset();
  traceView.reset();
  M->SetTraceMemo(nullptr);
  return status;
}

}  // namespace vorelan
