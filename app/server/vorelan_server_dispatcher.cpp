// The request dispatcher: the logging around each request that the
// operators read in the request log, and the rights a command needs.
#include "app/server/vorelan_server_dispatcher.h"

#include <iterator>
#include <string>
#include <string_view>

#include "app/server/vorelan_server_unit.h"
#include "base/lutils_unit.h"
#include "log/ldebug_unit.h"
#include "net/lprotocol.h"

namespace vorelan {

namespace {

constexpr size_t kMaxLoggedReplySize = 200;
constexpr size_t kMaxTestLineSize = 100;

// Every keyword can arrive and reach its row: not empty, without the field
// separator, neither the probe (answered before the table is looked at) nor
// the part envelope's keyword, and found once (the first match decides, so a
// second row would never run).
constexpr bool KeywordsReachTheirRows() {
  for (size_t i = 0; i < std::size(kCommandTable); ++i) {
    const std::string_view keyword = kCommandTable[i].Keyword;
    if (keyword.empty() || keyword.find(';') != std::string_view::npos || keyword == CONST_PROBE ||
        keyword == CONST_PART_KEYWORD) {
      return false;
    }
    for (size_t j = i + 1; j < std::size(kCommandTable); ++j) {
      if (keyword == kCommandTable[j].Keyword) return false;
    }
  }
  return true;
}
static_assert(KeywordsReachTheirRows(), "a command keyword is unusable or found twice");

// A run of probes shows as one line that grows by a "-" per probe, so a
// client polling the server does not push the real requests out of the log.
void LogProbe(TMemo& Log, const std::string& Stamp, const std::string& TheSrcIP) {
  const std::string& last = Log.LastLine();
  if (Log.Count() > 0 && last.rfind("TEST", 0) == 0 && last.size() < kMaxTestLineSize) {
    Log.SetLine(Log.Count() - 1, last + "-");
  } else {
    Log.Add("TEST - " + Stamp + " - IP " + TheSrcIP + " ");
  }
}

// Only the start of a long reply (a whole grid) goes into the log.
void LogReply(TMemo& Log, const std::string& Stamp, const std::string& Reply) {
  if (Reply.size() > kMaxLoggedReplySize) {
    Log.Add("-- " + Stamp + " -- Debut de Reponse : " + Reply.substr(0, kMaxLoggedReplySize));
  } else {
    Log.Add("-- " + Stamp + " -- Reponse : " + Reply);
  }
}

// The reply of the command the request names; "" and a report when no
// command has that keyword, there is no catalogue to work on, or the sender
// may not make the change the command makes.
std::string RunCommand(TArticles_Form& Form, TReportLimits& Reports, const TCommand* command,
                       const TRequest& Request) {
  if (command == nullptr) {
    Reports.Error(CONST_UNKNOWN_ID_REPORT, Request.TheId);
    return CONST_REFUSED_REPLY;
  }
  if (!Form.HasCatalogue()) {
    Reports.Error("Vorelan_Server.onReceiveArticles : aucun catalogue charge :", Request.TheId);
    return CONST_REFUSED_REPLY;
  }
  // Reads stay open to every client the server hears; changes only to those
  // the settings name.
  if (command->Edits && !Form.MayEdit(Request.TheSrcIP)) {
    Reports.Warning(CONST_REFUSED_EDIT_REPORT, Request.TheId, "de", Request.TheSrcIP);
    return CONST_REFUSED_REPLY;
  }
  // What the command changes is journaled as the sender's.
  const TChangeJournal::TSourceScope source(
      Form.Journal(), Request.TheSrcIP + ":" + std::to_string(Request.TheSrcPort));
  return command->Handler(Form.Catalogue(), Request);
}

}  // namespace

std::string Dispatch(TArticles_Form& Form, const TRequest& Request) {
  const std::string hook = "onReceiveArticles " + Request.TheId;
  if (DM) DM->DeclareBegin(hook);

  TMemo& log = Form.Controls().Articles_Memo;
  // The probe keyword as a request ("test;"): answered like the bare probe.
  const bool isProbe = Request.TheId == CONST_PROBE;
  if (isProbe) {
    LogProbe(log, Form.Clock().NowStamp(), Request.TheSrcIP);
  } else {
    log.Add("-- " + Form.Clock().NowStamp() + " -- ID " + Request.TheId + " MSG " + Request.TheMsg);
  }
  log.Repaint();

  const TCommand* command = isProbe ? nullptr : FindCommand(Request.TheId);
  std::string reply =
      isProbe ? CONST_PROBE_REPLY : RunCommand(Form, Form.fReports, command, Request);

  if (!isProbe) LogReply(log, Form.Clock().NowStamp(), reply);
  LimitTMemoSize(log, CONST_MAX_SERVER_MEMO_LINENUMBER);
  Form.RequestHandled(Request.TheSrcIP, command != nullptr && command->Edits);

  if (DM) DM->DeclareEnd(hook);
  return reply;
}

std::string OnReceiveArticles(const std::string& TheId, const std::string& TheMsg,
                              const std::string& TheSrcIP, uint16_t TheSrcPort) {
  if (!Articles_Form) return "";  // no window yet: nothing can answer
  return Dispatch(*Articles_Form, {TheId, TheMsg, TheSrcIP, TheSrcPort});
}

}  // namespace vorelan
