#include "net/lguarded_handler.h"

#include <exception>

#include "log/ltrace_unit.h"
#include "net/lfor_log.h"

namespace vorelan {

namespace {

// The kinds of its reports, each limited on its own.
constexpr const char* kNoHandlerReport =
    "TServerCommunicator.OnRe:fOnReceiveCallback est necessaire";
constexpr const char* kHandlerFailedReport = "TServerCommunicator.OnRe: echec du traitement de";

}  // namespace

std::string TGuardedHandler::Call(const TWaitingRequest& Request) {
  if (!fHandler) {
    fReports.Error(kNoHandlerReport);
    return "";
  }
  // The handler belongs to another module: whatever it throws stays here.
  try {
    return fHandler(Request.Id, Request.Msg, Request.From.Address, Request.From.Port);
  } catch (const std::exception& e) {
    ReportFailure(Request.Id, e.what());
  } catch (...) {
    ReportFailure(Request.Id, nullptr);
  }
  return "";
}

void TGuardedHandler::ReportFailure(const std::string& TheId, const char* What) {
  if (!fReports.Admit(TReportLevel::Error, kHandlerFailedReport)) return;
  const std::string kind = std::string(":") + kHandlerFailedReport;
  if (What) {
    M->Error(fTitle, kind, ForLog(TheId), ":", What);
  } else {
    M->Error(fTitle, kind, ForLog(TheId));
  }
}

}  // namespace vorelan
