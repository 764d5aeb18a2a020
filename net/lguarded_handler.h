// The request handler, called so that nothing it does escapes into the
// communicator: whatever it throws is reported (within its limit) and the
// client still gets its reply, empty.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "log/lreport_limiter.h"
#include "net/lrequest_turns.h"

namespace vorelan {

// The request handler: keyword, message, sender address and port in, reply
// out.
using TServerReceiveCallback =
    std::function<std::string(const std::string& TheId, const std::string& TheMsg,
                              const std::string& TheSrcIP, uint16_t TheSrcPort)>;

class TGuardedHandler {
 public:
  // AReports is not owned: the communicator's limits of reports senders can
  // cause.
  TGuardedHandler(TServerReceiveCallback AHandler, TReportLimits& AReports)
      : fHandler(std::move(AHandler)), fReports(AReports) {}

  // The handler's reply to Request; "" when there is no handler or it threw.
  std::string Call(const TWaitingRequest& Request);

  // The program name that starts the report of a failed handler.
  void SetTitle(std::string ATitle) { fTitle = std::move(ATitle); }
  const std::string& Title() const { return fTitle; }

 private:
  void ReportFailure(const std::string& TheId, const char* What);

  TServerReceiveCallback fHandler;
  TReportLimits& fReports;
  std::string fTitle = "vorelan-server";
};

}  // namespace vorelan
