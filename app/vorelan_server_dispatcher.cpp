// The request dispatcher: logs each request in the request log, calls the
// operation its keyword names, logs the reply and hands it back to the
// communicator.
#include <functional>
#include <string>
#include <utility>

#include "app/vorelan_server_unit.h"
#include "base/lutils_unit.h"
#include "log/ldebug_unit.h"
#include "log/ltrace_unit.h"

namespace vorelan {

namespace {

// Counted in bytes and applied to the log copy alone; the client still gets the whole reply.
constexpr size_t kMaxLoggedReplySize = 200;
// A probe line shorter than this takes one more "-", so at 99 bytes it grows to 100 and the next
// probe starts a new line.
constexpr size_t kMaxTestLineSize = 100;

using TOperation = std::function<std::string(TArticles_Form&, const std::string& TheMsg,
                                             const std::string& TheSrcIP)>;

// Keywords in the order they are tried; the first exact match decides.
const std::pair<const char*, TOperation> kCommandTable[] = {
    {"GRILLEARTICLES", [](TArticles_Form& F, const std::string&,
                          const std::string& Ip) { return F.BuildGrilleArticles(Ip); }},
    {"UPDATEGRILLEARTICLES", [](TArticles_Form& F, const std::string&,
                                const std::string& Ip) { return F.UpdateGrilleArticles(Ip); }},
    {"GRILLEARTICLESTELSUN",
     [](TArticles_Form& F, const std::string&, const std::string& Ip) {
       return F.BuildGrilleArticlesPourProd(Ip);
     }},
    {"UPDATEGRILLEARTICLESTELSUN",
     [](TArticles_Form& F, const std::string&, const std::string& Ip) {
       // The address, not the message, picks the list of pending entries to answer from.
       return F.UpdateGrilleArticlesPourProd(Ip);
     }},
    {"GRILLEARTICLESORVINE",
     [](TArticles_Form& F, const std::string&, const std::string& Ip) {
       return F.BuildGrilleArticlesPourOrvine(Ip);
     }},
    {"GRILLEARTICLESSITE", [](TArticles_Form& F, const std::string&,
                              const std::string& Ip) { return F.BuildGrilleArticlesPourSite(Ip); }},
    {"INFOARTICLE", [](TArticles_Form& F, const std::string& Msg,
                       const std::string&) { return F.BuildArticleInfo(Msg); }},
    {"UPDATEARTICLE", [](TArticles_Form& F, const std::string& Msg,
                         const std::string&) { return F.UpdateArticle(Msg); }},
    {"DELETEARTICLE", [](TArticles_Form& F, const std::string& Msg,
                         const std::string&) { return F.DeleteArticle(Msg); }},
    {"RECHERCHEARTICLE", [](TArticles_Form& F, const std::string& Msg,
                            const std::string&) { return F.RechercheArticle(Msg); }},
    {"ADDBARCODE", [](TArticles_Form& F, const std::string& Msg,
                      const std::string&) { return F.AddBarCode(Msg); }},
    {"ADDCIP13",
     [](TArticles_Form& F, const std::string& Msg, const std::string&) { return F.AddCip13(Msg); }},
    {"UPDATESTATSARTICLES", [](TArticles_Form& F, const std::string& Msg,
                               const std::string&) { return F.UpdateStatsArticles(Msg); }},
    {"STATSARTICLES", [](TArticles_Form& F, const std::string&,
                         const std::string&) { return F.BuildStatsArticles(); }},
    {"ARTICLESCAN", [](TArticles_Form& F, const std::string& Msg,
                       const std::string&) { return F.ScanArticle(Msg, false); }},
    {"ARTICLESCANSTOCK", [](TArticles_Form& F, const std::string& Msg,
                            const std::string&) { return F.ScanArticle(Msg, true); }},
    {"GRILLESTOCK", [](TArticles_Form& F, const std::string&,
                       const std::string&) { return F.BuildStockArticles(); }},
    {"REAFFECTATIONSTOCK", [](TArticles_Form& F, const std::string& Msg,
                              const std::string&) { return F.ReaffecterArticle(Msg); }},
    {"GRILLEARTICLESPOUREXTRACTEUR",
     [](TArticles_Form& F, const std::string&, const std::string&) {
       return F.BuildGrilleArticlesPourExtracteur();
     }},
};

// A run of probes shows as one line that grows by a "-" per probe, so a
// client polling the server does not push the real requests out of the log.
void LogProbe(TMemo& Log, const std::string& Stamp, const std::string& TheSrcIP) {
  const std::string& last = Log.LastLine();
  // The prefix is tested at position 0 only. Request and reply lines start with "-- ", so any of
  // them ends a run of probes. The count test keeps the index below from going under zero.
  if (Log.Count() > 0 && last.rfind("TEST", 0) == 0 && last.size() < kMaxTestLineSize) {
    // The address is not compared: a probe from another client extends the same line, which keeps
    // the stamp and IP of the probe that opened it.
    Log.SetLine(Log.Count() - 1, last + "-");
  } else {
    Log.Add("TEST - " + Stamp + " - IP " + TheSrcIP + " ");
  }
}

}  // namespace

// Answers one request from start to finish. The reply starts empty and stays so unless the probe
// branch or a table entry fills it.
std::string OnReceiveArticles(const std::string& TheId, const std::string& TheMsg,
                              const std::string& TheSrcIP) {
  TArticles_Form* form = Articles_Form;
  if (!form) return "";  // no window yet: nothing can answer
  // Built once so that the begin and end declarations carry the same text.
  const std::string hook = "onReceiveArticles " + TheId;
  // DM is null until FormCreate makes it, hence the test here and again at the end.
  if (DM) DM->DeclareBegin(hook);

  std::string reply;
  TMemo& log = form->Controls.Articles_Memo;
  // The comparison is case-sensitive: "TEST" is no probe and goes through the keyword table.
  const bool isProbe = TheId == "test";
  if (isProbe) {
    LogProbe(log, form->Clock.NowStamp(), TheSrcIP);
  } else {
    log.Add("-- " + form->Clock.NowStamp() + " -- ID " + TheId + " MSG " + TheMsg);
  }
  // Done before the operation runs, so the request is already drawn while a long grid is being
  // built.
  log.Repaint();

  if (isProbe) {
    reply = "ok";
  } else {
    bool found = false;
    for (const auto& [keyword, operation] : kCommandTable) {
      // Whole strings are compared, so GRILLEARTICLES, though first in the table, does not catch
      // GRILLEARTICLESTELSUN.
      if (TheId == keyword) {
        reply = operation(*form, TheMsg, TheSrcIP);
        found = true;
        break;
      }
    }
    // A separate flag is needed because an empty reply is also a normal answer, for example when a
    // client has no pending updates.
    if (!found) M->Error("Vorelan_Server.onReceiveArticles : Id non reconnu :", TheId);
  }

  // A probe's "ok" stays out of the log: a reply line after it would become the last line, and the
  // next probe could no longer extend the run.
  if (!isProbe) {
    // A reply of exactly 200 bytes is logged whole; from 201 on, only its first 200 bytes are.
    if (reply.size() > kMaxLoggedReplySize) {
      log.Add("-- " + form->Clock.NowStamp() +
              " -- Debut de Reponse : " + reply.substr(0, kMaxLoggedReplySize));
    } else {
      log.Add("-- " + form->Clock.NowStamp() + " -- Reponse : " + reply);
    }
  }
  // Trimmed once the lines of this request are in, so they count towards the limit too.
  LimitTMemoSize(log, CONST_MAX_SERVER_MEMO_LINENUMBER);

  if (DM) DM->DeclareEnd(hook);
  return reply;
}

}  // namespace vorelan
