// Statistics, scans and stock: the counters and flags kept under each
// article's `stats` element, and the two lists built from them.
//
// Their changes are durable as every other change is, through the log; the
// replies of the scans and stock commands wait for that like the editing
// ones.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "app/catalogue/article_catalogue.h"
#include "app/catalogue/larticle_record.h"
#include "app/catalogue/maintenance_works.h"
#include "app/catalogue/refused_reply.h"
#include "app/catalogue/storable_fields.h"
#include "log/ltrace_unit.h"
#include "platform/os/local_time.h"
#include "text/lstring_manager_unit.h"

namespace vorelan {

namespace {

constexpr const char* kDateFormat = "jj/mm/aaaa";

// The clock's instant as a day count in local time (whole days since
// 30/12/1899, the time of day as the fraction).
TDateTime LocalDateTime(TClock::TTimePoint At) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(At);
  const std::tm local = LocalTime(seconds);
  char day[48];
  std::snprintf(day, sizeof day, "%02d/%02d/%04d", local.tm_mday, local.tm_mon + 1,
                local.tm_year + 1900);
  const double timeOfDay = (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) / 86400.0;
  return SM->MyStrToDate(day, kDateFormat) + timeOfDay;
}

// A "jj/mm/aaaa" text (already of the date shape) that names a real day of
// the calendar: 35/01/2024 or 12/15/2024 have the shape but no day.
bool IsCalendarDate(const std::string& Text) {
  using namespace std::chrono;
  const int d = std::stoi(Text.substr(0, 2));
  const unsigned m = static_cast<unsigned>(std::stoi(Text.substr(3, 2)));
  const int y = std::stoi(Text.substr(6, 4));
  return year_month_day{year{y}, month{m}, day{static_cast<unsigned>(d)}}.ok();
}

// True when exactly one article carries ACode as its `code` attribute (and
// has a `code` leaf): the reads of a single article's fields then name it.
bool IsOneArticle(TXMLDBManager& Store, const std::string& ACode) {
  return SM->FieldCount(Store.Get(ArticleField(ACode, CONST_FIELD_CODE), -1), ';') == 1;
}

// Today's date as the stats fields keep it: "jj/mm/aaaa".
std::string TodayText(const TClock& Clock) {
  return SM->MyDateToStr(LocalDateTime(Clock.Now()), kDateFormat);
}

// The codes of the articles in stock: up from the flag to its article.
std::string InStockPath() {
  return ArticleColumn(CONST_STATS_EN_STOCK) + "=oui..." + CONST_FIELD_CODE;
}

// The stock list's expiry pass: the articles in stock when it starts, each
// taken out of stock once the day of its reassignment is over (a day after
// the reassignment date, by the clock read at the start), as it reads when
// the pass reaches it.
class TStockExpiry {
 public:
  TStockExpiry(TXMLDBManager& AStore, const TClock& AClock, TChangeJournal& AJournal,
               TReportLimits& AReports)
      : fStore(AStore), fJournal(AJournal), fReports(AReports), fNow(LocalDateTime(AClock.Now())) {
    SM->FieldsToStringList(fStore.Get(InStockPath(), -1), ';', &fCodes, 1);
  }

  // Goes on within ABudget (an article an item); true once every article is
  // looked at.
  bool Step(TStepBudget& ABudget) {
    while (fNext < fCodes.size()) {
      Expire(fCodes[fNext++]);
      if (fNext < fCodes.size() && ABudget.Spent()) return false;
    }
    return true;
  }
  // The articles in stock now.
  std::string List() const { return fStore.Get(InStockPath(), -1); }

 private:
  void Expire(const std::string& ACode) {
    const std::string reaffecte = fStore.Get(ArticleField(ACode, CONST_STATS_REAFFECTE_LE), -1);
    if (!SM->IsADate(reaffecte)) return;
    if (!IsCalendarDate(reaffecte)) {
      // No day to count from, so nothing says the reassignment is over: the
      // article stays in stock.
      fReports.Mess(
          "TArticles_Form.BuildStockArticles : date de reaffectation invalide, article "
          "laisse en stock :",
          ACode, reaffecte);
      return;
    }
    const TDateTime midnight = SM->MyStrToDate(reaffecte, kDateFormat);
    if (std::fabs(fNow - midnight) >= 1.0) {
      fStore.Put(ArticleField(ACode, CONST_STATS_EN_STOCK) + "=non");
      // The server's own rule, whoever asked for the list.
      fJournal.RecordByServer(CONST_CHANGE_STOCK_EXPIRY, ACode);
    }
  }

  TXMLDBManager& fStore;
  TChangeJournal& fJournal;
  TReportLimits& fReports;
  const TDateTime fNow;
  std::vector<std::string> fCodes;
  size_t fNext = 0;
};

}  // namespace

std::string TArticleCatalogue::UpdateStatsArticles(const std::string& TheMsg) {
  std::vector<std::string> items;
  SM->FieldsToStringList(TheMsg, ';', &items, 1);
  // A group is the code and the counters; an incomplete last group is ignored.
  constexpr size_t kGroupSize = 1 + CONST_ARTICLE_COUNTERS.size();
  const size_t groups = items.size() / kGroupSize;
  // A code that names no article is skipped: nothing is created for it. The
  // counters of the others are written: a request with one the catalogue
  // cannot hold writes nothing at all.
  std::vector<size_t> written;
  for (size_t g = 0; g < groups; ++g) {
    if (!IsOneArticle(*fStore, items[kGroupSize * g])) continue;
    const auto counter = [&](size_t f) {
      const size_t item = kGroupSize * g + 1 + f;
      return TWrittenField{static_cast<int>(item) + 1, CONST_ARTICLE_COUNTERS[f], items[item]};
    };
    if (!FieldsAreStorable(fReports, "Vorelan_Server.UpdateStatsArticles", "UPDATESTATSARTICLES",
                           {counter(0), counter(1), counter(2), counter(3)})) {
      return CONST_REFUSED_REPLY;
    }
    written.push_back(g);
  }
  fOutput.SetProgressMax(static_cast<int>(groups));
  size_t next = 0;
  for (size_t g = 0; g < groups; ++g) {
    if (next < written.size() && written[next] == g) {
      ++next;
      std::vector<std::string> writes;
      writes.reserve(CONST_ARTICLE_COUNTERS.size());
      for (size_t f = 0; f < CONST_ARTICLE_COUNTERS.size(); ++f) {
        const std::string& value = items[kGroupSize * g + 1 + f];
        writes.push_back(std::string(CONST_ARTICLE_COUNTERS[f]) + "=" +
                         (value.empty() ? std::string("0") : EscapePathValue(value)));
      }
      fStore->PutBelow(ArticleField(items[kGroupSize * g], CONST_STATS), writes);
    }
    fOutput.SetProgress(static_cast<int>(g));
    fOutput.ShowProgress();
  }
  if (!written.empty()) fJournal.Record("UPDATESTATSARTICLES", TheMsg);
  return "ok";
}

std::string TArticleCatalogue::BuildStatsArticles() {
  std::vector<std::string> codes;
  std::vector<std::string> stats;
  SM->FieldsToStringList(fStore->Get(ArticleColumn(CONST_FIELD_CODE), -1), ';', &codes, 1);
  SM->FieldsToStringList(fStore->Get(ArticleColumn(CONST_STATS_DEPUIS_UN_AN), -1), ';', &stats, 1);
  if (codes.size() != stats.size()) {
    fReports.Error("TArticles_Form.BuildStatsArticles: pb de structure nb code",
                   static_cast<int64_t>(codes.size()), "<> nb Stats",
                   static_cast<int64_t>(stats.size()));
    return "";
  }
  std::string reply;
  for (size_t i = 0; i < codes.size(); ++i) {
    if (stats[i] == "0") continue;
    reply += codes[i];
    reply += ';';
    reply += stats[i];
    reply += ';';
  }
  if (!reply.empty()) reply.pop_back();
  return reply;
}

std::string TArticleCatalogue::ScanArticle(const std::string& TheMsg, bool MettreEnStock) {
  if (TheMsg.empty()) return "ok";
  // A code that matches no article, or several, changes nothing.
  if (!IsOneArticle(*fStore, TheMsg)) return "ok";
  const std::string writes[] = {
      std::string(CONST_STATS_DATE_DERNIER_SCAN) + "=" + EscapePathValue(TodayText(fClock)),
      std::string(CONST_STATS_EN_STOCK) + "=" + (MettreEnStock ? "oui" : "non")};
  fStore->PutBelow(Entete(TheMsg), writes);
  fJournal.Record(MettreEnStock ? "ARTICLESCANSTOCK" : "ARTICLESCAN", TheMsg);
  return "ok";
}

std::string TArticleCatalogue::ReaffecterArticle(const std::string& TheMsg) {
  if (TheMsg.empty()) return "ok";
  if (fStore->Get(ArticleField(TheMsg, CONST_FIELD_CODE), -1) != TheMsg) return "ok";
  // The stock flag is left alone: the next stock list takes the article out
  // of stock once the day of its reassignment is over.
  fStore->Put(ArticleField(TheMsg, CONST_STATS_REAFFECTE_LE) + "=" +
              EscapePathValue(TodayText(fClock)));
  fJournal.Record("REAFFECTATIONSTOCK", TheMsg);
  return "ok";
}

std::string TArticleCatalogue::BuildStockArticles() {
  TStockExpiry expiry(*fStore, fClock, fJournal, fReports);
  TStepBudget whole;
  expiry.Step(whole);
  return expiry.List();
}

namespace {

// The "Stock" button: the list, once its expiry pass is over, as one line of
// the request log.
class TStockListWork : public TMaintenanceWork {
 public:
  explicit TStockListWork(const TMaintenanceTarget& ATarget)
      : fExpiry(ATarget.Store, ATarget.Clock, ATarget.Journal, ATarget.Reports),
        fOutput(ATarget.Output) {}
  bool Step(TStepBudget& ABudget) override {
    if (!fExpiry.Step(ABudget)) return false;
    fOutput.Report(fExpiry.List());
    return true;
  }

 private:
  TStockExpiry fExpiry;
  TCatalogueOutput& fOutput;
};

}  // namespace

std::unique_ptr<TMaintenanceWork> StockListWork(const TMaintenanceTarget& ATarget) {
  return std::make_unique<TStockListWork>(ATarget);
}

}  // namespace vorelan
