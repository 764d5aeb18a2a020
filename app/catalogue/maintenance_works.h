// The works of the maintenance buttons (app/catalogue/maintenance_work.h) on a loaded
// catalogue: the window runs them in steps between requests, the command
// line and the synchronous handlers in one go, and both give the same lines
// in the same order, the same corrections and the same save.
//
// A request handled between two steps changes the catalogue under a work
// that is not finished. The works take the articles of the catalogue as it
// is when they start (its codes, in document order) and read each article as
// it is when they reach it: a change made before that is seen, one made after
// is left for the next run, an article added meanwhile is not among them, and
// one deleted before they reach it is passed over without a word.
#pragma once

#include <memory>

#include "app/catalogue/article_catalogue.h"
#include "app/catalogue/catalogue_output.h"
#include "app/catalogue/change_journal.h"
#include "app/catalogue/maintenance_work.h"
#include "app/catalogue/vorelan_clock.h"
#include "log/lreport_limiter.h"
#include "store/catalogue_log.h"
#include "store/lxmldbmanager_unit.h"

namespace vorelan {

// What a work reads and writes; each part outlives the work.
struct TMaintenanceTarget {
  TXMLDBManager& Store;
  TCatalogueLog& Log;
  TChangeJournal& Journal;
  const TClock& Clock;
  TCatalogueOutput& Output;
  // What the works report that a client's data causes (the stock list's
  // dates) goes within the reports' limits.
  TReportLimits& Reports;
};

// "Check Base ET CORRIGE": the file as last written looked at for broken
// records, every article checked and corrected where it can be, the
// catalogue file written anew soon after (a checkpoint is asked for).
std::unique_ptr<TMaintenanceWork> CatalogueCheckWork(const TMaintenanceTarget& ATarget);
// "Listing Articles": code;designation;sale price of every article, into the
// listing memo and the trace.
std::unique_ptr<TMaintenanceWork> ArticleListingWork(const TMaintenanceTarget& ATarget);
// "Stock": the stock list with its expiry pass, added as one line to the
// request log.
std::unique_ptr<TMaintenanceWork> StockListWork(const TMaintenanceTarget& ATarget);

}  // namespace vorelan
